/*
 * Describes the level's lumps in one table built at compile time, whose rows tie a lump's index to
 * its storage, count, field layout and place in the load and write orders. A compile-time check
 * rejects inconsistent rows, and the two order arrays are then derived from the step columns, so
 * the orders are stated only once. The accessors hand out references to these constants. Clearing
 * walks the same rows to wipe the storage they point to, and is registered at static
 * initialization as a process-state reset.
 */
#include "level/level_tables.h"

#include <algorithm>
#include <cstring>

#include "common/fatal_error.h"
#include "common/process_state.h"
#include "level/carried_lumps.h"
#include "level/trailing_bytes.h"

namespace {

constexpr FieldKind kWord = FieldKind::kWord;
constexpr FieldKind kFloat = FieldKind::kFloat;
constexpr FieldKind kHalf = FieldKind::kHalf;
constexpr FieldKind kBytes = FieldKind::kBytes;

constexpr FieldRun kPlaneFields[] = {{kFloat, 4}, {kWord, 1}};
constexpr FieldRun kVertexFields[] = {{kFloat, 3}};
constexpr FieldRun kNodeFields[] = {{kWord, 3}, {kHalf, 8}};
// Neighbouring fields of one kind share a run even across struct members: the eight floats are
// both axes with their offsets. The runs add up to 32 + 8 + 32 + 4 = 76 bytes, the size of
// LevelTexInfo.
constexpr FieldRun kTexInfoFields[] = {{kFloat, 8}, {kWord, 2}, {kBytes, 32}, {kWord, 1}};
constexpr FieldRun kFaceFields[] = {{kHalf, 2}, {kWord, 1}, {kHalf, 2}, {kBytes, 4}, {kWord, 1}};
constexpr FieldRun kLeafFields[] = {{kWord, 1}, {kHalf, 12}};
// Shared by leaffaces and leafbrushes, whose records are both a bare uint16_t.
constexpr FieldRun kHalfFields[] = {{kHalf, 1}};
constexpr FieldRun kEdgeFields[] = {{kHalf, 2}};
constexpr FieldRun kWordFields[] = {{kWord, 1}};
constexpr FieldRun kModelFields[] = {{kFloat, 9}, {kWord, 3}};
constexpr FieldRun kBrushFields[] = {{kWord, 3}};
constexpr FieldRun kBrushSideFields[] = {{kHalf, 2}};
constexpr FieldRun kAreaFields[] = {{kWord, 2}};
constexpr FieldRun kAreaPortalFields[] = {{kWord, 2}};

// A row from a lump's storage. Lump 16 has no count and is written empty.
template <typename Storage>
constexpr LumpTable Lump(int index, const char* name, Storage& storage, std::span<const FieldRun> fields,
                         int load_step, int write_step) {
  bool reserved = index == LUMP_RESERVED;
  // Only addresses and sizes are taken from the storage, which is what lets a row be a constant
  // although the tables themselves change at run time.
  return {index,
          name,
          storage.records.data(),
          static_cast<int32_t>(sizeof(storage.records[0])),
          static_cast<int32_t>(storage.records.size()),
          reserved ? nullptr : &storage.count,
          fields,
          load_step,
          write_step,
          reserved};
}

// One row per lump, in index order. The load steps follow the order in which
// the directory has always been checked; the write steps the layout the
// writer has always produced.
constexpr std::array<LumpTable, LEVEL_LUMP_COUNT> kLumpTables = {{
    Lump(LUMP_ENTITIES, "entdata", entdata_lump, {}, 17, 17),
    Lump(LUMP_PLANES, "planes", planes_lump, kPlaneFields, 2, 0),
    Lump(LUMP_VERTEXES, "vertexes", vertexes_lump, kVertexFields, 1, 2),
    Lump(LUMP_VISIBILITY, "visdata", visdata_lump, {}, 15, 16),
    Lump(LUMP_NODES, "nodes", nodes_lump, kNodeFields, 4, 3),
    Lump(LUMP_TEXINFO, "texinfo", texinfo_lump, kTexInfoFields, 5, 4),
    Lump(LUMP_FACES, "faces", faces_lump, kFaceFields, 6, 5),
    Lump(LUMP_LIGHTING, "lightdata", lightdata_lump, {}, 16, 15),
    Lump(LUMP_LEAFS, "leafs", leafs_lump, kLeafFields, 3, 1),
    Lump(LUMP_LEAFFACES, "leaffaces", leaffaces_lump, kHalfFields, 7, 8),
    Lump(LUMP_LEAFBRUSHES, "leafbrushes", leafbrushes_lump, kHalfFields, 8, 9),
    Lump(LUMP_EDGES, "edges", edges_lump, kEdgeFields, 10, 11),
    Lump(LUMP_SURFEDGES, "surfedges", surfedges_lump, kWordFields, 9, 10),
    Lump(LUMP_MODELS, "models", models_lump, kModelFields, 0, 12),
    Lump(LUMP_BRUSHES, "brushes", brushes_lump, kBrushFields, 11, 6),
    Lump(LUMP_BRUSHSIDES, "brushsides", brushsides_lump, kBrushSideFields, 12, 7),
    Lump(LUMP_RESERVED, "reserved", reserved_lump, {}, 18, 18),
    Lump(LUMP_AREAS, "areas", areas_lump, kAreaFields, 13, 13),
    Lump(LUMP_AREAPORTALS, "areaportals", areaportals_lump, kAreaPortalFields, 14, 14),
}};

// For kFaceFields this gives 2*2 + 4 + 2*2 + 4*1 + 4 = 20, the size of LevelFace.
constexpr int32_t LayoutBytes(std::span<const FieldRun> fields) {
  int32_t bytes = 0;
  for (const FieldRun& run : fields) bytes += run.count * (run.kind == kHalf ? 2 : run.kind == kBytes ? 1 : 4);
  return bytes;
}

// Each row sits at its own index, a record layout covers its record to the
// last byte, and both orders name every lump once.
constexpr bool RowsAreConsistent() {
  bool load_taken[LEVEL_LUMP_COUNT] = {};
  bool write_taken[LEVEL_LUMP_COUNT] = {};
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    const LumpTable& row = kLumpTables[lump];
    // LumpTableFor and the loop below use the lump index directly as the row's position, so a row
    // out of place would describe the wrong lump.
    if (row.index != lump) return false;
    // Compares totals only: two runs swapped within a layout still add up and pass, so the order
    // of the runs has to be matched to the struct by hand.
    if (!row.fields.empty() && LayoutBytes(row.fields) != row.record_size) return false;
    // Without a layout, records must be single bytes, so that capacity and count are byte counts
    // and there is nothing to swap.
    if (row.fields.empty() && row.record_size != 1) return false;
    // The range tests come first because they guard the array index in the last test. With 19 rows
    // and 19 steps, no repeats means no step is left out.
    if (row.load_step < 0 || row.load_step >= LEVEL_LUMP_COUNT || load_taken[row.load_step]) return false;
    if (row.write_step < 0 || row.write_step >= LEVEL_LUMP_COUNT || write_taken[row.write_step]) return false;
    load_taken[row.load_step] = write_taken[row.write_step] = true;
  }
  return true;
}
static_assert(RowsAreConsistent());

// Inverts a step column: the row's step becomes the position and its index the value. Models has
// load step 0, so the load order starts with 13; planes has write step 0, so the write order
// starts with 1. A repeated step would leave some slot at 0, which the assertion above rules out.
template <int LumpTable::*step>
constexpr std::array<int, LEVEL_LUMP_COUNT> OrderBy() {
  std::array<int, LEVEL_LUMP_COUNT> order{};
  for (const LumpTable& row : kLumpTables) order[static_cast<size_t>(row.*step)] = row.index;
  return order;
}
constexpr std::array<int, LEVEL_LUMP_COUNT> kLoadOrder = OrderBy<&LumpTable::load_step>();
constexpr std::array<int, LEVEL_LUMP_COUNT> kWriteOrder = OrderBy<&LumpTable::write_step>();

}  // namespace

const std::array<LumpTable, LEVEL_LUMP_COUNT>& LumpTables() { return kLumpTables; }

const LumpTable& LumpTableFor(int lump_index) {
  // Tested while still signed, since -1 cast to size_t would become a huge index.
  if (lump_index < 0 || lump_index >= LEVEL_LUMP_COUNT) {
    FatalError("LumpTableFor: %i is not a lump index (0 to %i)", lump_index, LEVEL_LUMP_COUNT - 1);
  }
  return kLumpTables[static_cast<size_t>(lump_index)];
}

const std::array<int, LEVEL_LUMP_COUNT>& LumpLoadOrder() { return kLoadOrder; }
const std::array<int, LEVEL_LUMP_COUNT>& LumpWriteOrder() { return kWriteOrder; }

namespace {
// The variable exists so that its initializer runs the registration before main; its value is not
// read here.
[[maybe_unused]] const bool reset_added = AddProcessStateReset(ClearLevelTables);
}  // namespace

void ClearLevelTables() {
  for (const LumpTable& table : kLumpTables) {
    // The clamp bounds the memset at both ends: a negative count clears nothing instead of turning
    // into a huge size, and a brush count of 8202 is cut to 8192 records, or 98304 bytes. A lump
    // without a count is cleared to its full capacity.
    int64_t records = table.count == nullptr ? table.capacity : std::clamp<int64_t>(*table.count, 0, table.capacity);
    std::memset(table.storage, 0, static_cast<size_t>(records) * static_cast<size_t>(table.record_size));
    // Reset only after the memset, whose length was taken from this count.
    if (table.count != nullptr) *table.count = 0;
  }
  // These bytes are held outside the tables, so the loop above does not reach them.
  DiscardTrailingBytes();
  DiscardCarriedLumps();
}
