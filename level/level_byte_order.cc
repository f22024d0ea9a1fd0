#include "level/level_byte_order.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/fatal_error.h"
#include "level/level_tables.h"

namespace {

template <typename Order>
void ConvertWord(uint8_t* at) {
  int32_t value;
  std::memcpy(&value, at, 4);
  value = Order::Int32(value);
  std::memcpy(at, &value, 4);
}

// No arithmetic touches the value, so every bit pattern, a signalling NaN
// included, comes out turned and otherwise as it was.
template <typename Order>
void ConvertFloat(uint8_t* at) {
  float value;
  std::memcpy(&value, at, 4);
  value = Order::Float(value);
  std::memcpy(at, &value, 4);
}

template <typename Order>
void ConvertHalf(uint8_t* at) {
  int16_t value;
  std::memcpy(&value, at, 2);
  value = static_cast<int16_t>(Order::Int16(value));
  std::memcpy(at, &value, 2);
}

// The records below the table's count, never past its storage. A host whose
// order is the file's has nothing to turn.
template <typename Order>
void ConvertRecords(const LumpTable& table) {
  if constexpr (!Order::kTurnsBytes) return;
  if (table.fields.empty() || table.count == nullptr) return;
  int32_t records = std::clamp(*table.count, 0, table.capacity);
  auto* at = static_cast<uint8_t*>(table.storage);
  for (int32_t record = 0; record < records; ++record) {
    for (const FieldRun& run : table.fields) {
      if (run.kind == FieldKind::kBytes) {
        at += run.count;
        continue;
      }
      for (int k = 0; k < run.count; ++k) {
        if (run.kind == FieldKind::kWord) {
          ConvertWord<Order>(at);
          at += 4;
        } else if (run.kind == FieldKind::kFloat) {
          ConvertFloat<Order>(at);
          at += 4;
        } else {
          ConvertHalf<Order>(at);
          at += 2;
        }
      }
    }
  }
}

// The visibility header is read through a copy: the byte table gives no
// alignment promise beyond its own, and the copy keeps aliasing rules plain.
int32_t ReadVisWord(int32_t index) {
  int32_t word;
  std::memcpy(&word, visdata.data() + 4 * static_cast<size_t>(index), sizeof word);
  return word;
}

void WriteVisWord(int32_t index, int32_t word) {
  std::memcpy(visdata.data() + 4 * static_cast<size_t>(index), &word, sizeof word);
}

// The most offset pairs that fit in the table after the cluster count.
constexpr int32_t kMaxClusters = static_cast<int32_t>(
    (MAX_MAP_VISDATA - offsetof(LevelVisHeader, cluster_offsets)) / sizeof(LevelClusterOffsets));

template <typename Order>
void ConvertVisHeader(bool to_file_order) {
  int32_t stored = ReadVisWord(0);
  int32_t cluster_count = to_file_order ? stored : Order::Int32(stored);
  if (cluster_count > kMaxClusters) {
    FatalError("ConvertLevelByteOrder: visdata cluster_count %i needs %lld bytes, more than the %i the table holds",
               cluster_count, 4 + 8LL * cluster_count, MAX_MAP_VISDATA);
  }
  // The count is checked on every host; where the file's order is the host's,
  // the words would be written back as they are, up to a megabyte of them.
  if constexpr (!Order::kTurnsBytes) return;
  WriteVisWord(0, Order::Int32(stored));
  for (int32_t pair = 0; pair < cluster_count; ++pair) {
    WriteVisWord(1 + 2 * pair, Order::Int32(ReadVisWord(1 + 2 * pair)));
    WriteVisWord(2 + 2 * pair, Order::Int32(ReadVisWord(2 + 2 * pair)));
  }
}

}  // namespace

template <typename Order>
void ConvertLevelByteOrderWith(bool to_file_order) {
  for (const LumpTable& table : LumpTables()) ConvertRecords<Order>(table);
  ConvertVisHeader<Order>(to_file_order);
}

template void ConvertLevelByteOrderWith<HostByteOrder>(bool);
template void ConvertLevelByteOrderWith<ReversedByteOrder>(bool);

void ConvertLevelByteOrder(bool to_file_order) { ConvertLevelByteOrderWith<HostByteOrder>(to_file_order); }
