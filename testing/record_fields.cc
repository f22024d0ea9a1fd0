/*
 * Answers the tests' questions about lumps from one hand-written table: record sizes, lump lists
 * in index, loader and writer order, and the bytes of records. Encoding and decoding walk the same
 * list of widths, so host memory and file bytes advance field by field in step, which holds only
 * while the host structs have no padding. The table and the lists are function-local statics built
 * on first use, so the references handed out stay valid between calls.
 */
#include "testing/record_fields.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "level/level_tables.h"

namespace {

// One row per lump of the format: the field widths of its record (none for
// the byte lumps: entity text, visibility, lighting, lump 16), its place in
// the order in which the loader checks the directory (which decides the lump
// a fault names), and its place in the writer's layout after the header.
struct LumpRow {
  int lump;
  std::vector<int> widths;
  int checked_at;
  int written_at;
};

// Rows stand in lump index order, and RecordLumps and EveryLump copy that order as it is, so a row
// out of place would break both.
const std::vector<LumpRow>& LumpRows() {
  static const std::vector<LumpRow> rows = {
      {LUMP_ENTITIES, {}, 17, 17},
      {LUMP_PLANES, {4, 4, 4, 4, 4}, 2, 0},
      {LUMP_VERTEXES, {4, 4, 4}, 1, 2},
      {LUMP_VISIBILITY, {}, 15, 16},
      {LUMP_NODES, {4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2}, 4, 3},
      {LUMP_TEXINFO, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, -32, 4}, 5, 4},
      {LUMP_FACES, {2, 2, 4, 2, 2, -4, 4}, 6, 5},
      {LUMP_LIGHTING, {}, 16, 15},
      {LUMP_LEAFS, {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 3, 1},
      {LUMP_LEAFFACES, {2}, 7, 8},
      {LUMP_LEAFBRUSHES, {2}, 8, 9},
      {LUMP_EDGES, {2, 2}, 10, 11},
      {LUMP_SURFEDGES, {4}, 9, 10},
      {LUMP_MODELS, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, 0, 12},
      {LUMP_BRUSHES, {4, 4, 4}, 11, 6},
      {LUMP_BRUSHSIDES, {2, 2}, 12, 7},
      {LUMP_RESERVED, {}, 18, 18},
      {LUMP_AREAS, {4, 4}, 13, 13},
      {LUMP_AREAPORTALS, {4, 4}, 14, 14},
  };
  return rows;
}

const LumpRow& RowOf(int lump_index) {
  for (const LumpRow& row : LumpRows()) {
    if (row.lump == lump_index) return row;
  }
  throw std::invalid_argument("no lump " + std::to_string(lump_index));
}

// The lumps by their place in one of the two orders.
std::vector<int> LumpsBy(int LumpRow::*place) {
  // Places must be unique and below the row count: at() throws for one past the end, while two
  // rows sharing a place leave -1 in the slot nobody claimed. LUMP_MODELS has checked_at 0, so it
  // heads the loader's order.
  std::vector<int> order(LumpRows().size(), -1);
  for (const LumpRow& row : LumpRows()) order.at(static_cast<size_t>(row.*place)) = row.lump;
  return order;
}

// Copies with memcpy because a byte pointer promises no alignment. Any width but 4 is read as 2
// bytes and zero-extended, so a 16-bit -2 comes back as 0xFFFE.
uint32_t HostValue(const uint8_t* host, int width) {
  if (width == 4) {
    uint32_t word;
    std::memcpy(&word, host, 4);
    return word;
  }
  uint16_t half;
  std::memcpy(&half, host, 2);
  return half;
}

void StoreHostValue(uint8_t* host, int width, uint32_t value) {
  if (width == 4) {
    std::memcpy(host, &value, 4);
    return;
  }
  auto half = static_cast<uint16_t>(value);
  std::memcpy(host, &half, 2);
}

size_t WidthsSize(const std::vector<int>& widths) {
  size_t size = 0;
  // A byte run counts by its length: LUMP_FACES gives 2 + 2 + 4 + 2 + 2 + 4 + 4 = 20.
  for (int width : widths) size += static_cast<size_t>(std::abs(width));
  return size;
}

}  // namespace

const std::vector<int>& RecordFieldWidths(int lump_index) { return RowOf(lump_index).widths; }

size_t RecordSize(int lump_index) {
  const std::vector<int>& widths = RecordFieldWidths(lump_index);
  return widths.empty() ? 1 : WidthsSize(widths);
}

const std::vector<int>& RecordLumps() {
  static const std::vector<int> lumps = [] {
    std::vector<int> result;
    for (const LumpRow& row : LumpRows()) {
      if (!row.widths.empty()) result.push_back(row.lump);
    }
    return result;
  }();
  return lumps;
}

const std::vector<int>& EveryLump() {
  static const std::vector<int> lumps = [] {
    std::vector<int> result;
    for (const LumpRow& row : LumpRows()) result.push_back(row.lump);
    return result;
  }();
  return lumps;
}

const std::vector<int>& LoaderCheckOrder() {
  static const std::vector<int> order = LumpsBy(&LumpRow::checked_at);
  return order;
}

const std::vector<int>& WriterLumpOrder() {
  static const std::vector<int> order = LumpsBy(&LumpRow::written_at);
  return order;
}

std::vector<uint8_t> EncodeRecords(int lump_index, const void* records, size_t count, FieldOrder order) {
  const std::vector<int>& widths = RecordFieldWidths(lump_index);
  if (widths.empty()) throw std::invalid_argument("lump " + std::to_string(lump_index) + " holds no records");
  std::vector<uint8_t> bytes;
  bytes.reserve(WidthsSize(widths) * count);
  const auto* host = static_cast<const uint8_t*>(records);
  for (size_t record = 0; record < count; ++record) {
    for (int width : widths) {
      if (width < 0) {
        bytes.insert(bytes.end(), host, host + -width);
        host += -width;
        continue;
      }
      uint32_t value = HostValue(host, width);
      for (int k = 0; k < width; ++k) {
        // The shift picks the byte that goes out next: for the 2-byte value 0x1234, little-endian
        // shifts by 0 then 8 bits and gives 34 12, big-endian by 8 then 0 and gives 12 34.
        int shift = order == FieldOrder::kLittleEndian ? k : width - 1 - k;
        bytes.push_back(static_cast<uint8_t>(value >> (8 * shift)));
      }
      host += width;
    }
  }
  return bytes;
}

void DecodeRecords(int lump_index, const std::vector<uint8_t>& bytes, void* records) {
  const std::vector<int>& widths = RecordFieldWidths(lump_index);
  if (widths.empty()) throw std::invalid_argument("lump " + std::to_string(lump_index) + " holds no records");
  // With whole records only, the loops below can index bytes without a bounds check of their own.
  // Empty input passes and writes nothing.
  if (bytes.size() % WidthsSize(widths) != 0) throw std::invalid_argument("a partial record");
  auto* host = static_cast<uint8_t*>(records);
  for (size_t at = 0; at < bytes.size();) {
    for (int width : widths) {
      if (width < 0) {
        std::memcpy(host, &bytes[at], static_cast<size_t>(-width));
        host += -width;
        at += static_cast<size_t>(-width);
        continue;
      }
      uint32_t value = 0;
      for (int k = 0; k < width; ++k) value |= static_cast<uint32_t>(bytes[at + k]) << (8 * k);
      StoreHostValue(host, width, value);
      host += width;
      at += static_cast<size_t>(width);
    }
  }
}
