#include "level/level_byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "level/level_tables.h"
#include "testing/captured_stop.h"

namespace {

// Field widths of each record as the file format defines them, in order; a
// negative width is a run of bytes that is never converted.
struct RecordLayout {
  int lump;
  std::vector<int> widths;
};

const std::vector<RecordLayout> kLayouts = {
    {LUMP_PLANES, {4, 4, 4, 4, 4}},
    {LUMP_VERTEXES, {4, 4, 4}},
    {LUMP_NODES, {4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2}},
    {LUMP_TEXINFO, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, -32, 4}},
    {LUMP_FACES, {2, 2, 4, 2, 2, -4, 4}},
    {LUMP_LEAFS, {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    {LUMP_LEAFFACES, {2}},
    {LUMP_LEAFBRUSHES, {2}},
    {LUMP_EDGES, {2, 2}},
    {LUMP_SURFEDGES, {4}},
    {LUMP_MODELS, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
    {LUMP_BRUSHES, {4, 4, 4}},
    {LUMP_BRUSHSIDES, {2, 2}},
    {LUMP_AREAS, {4, 4}},
    {LUMP_AREAPORTALS, {4, 4}},
};

constexpr int kRecordsPerTable = 3;

uint8_t PatternByte(int lump, size_t index) { return static_cast<uint8_t>(lump * 31 + index * 7 + 1); }

class LevelByteOrder : public testing::Test {
 protected:
  void SetUp() override {
    ClearLevelTables();
    for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
      LumpTable table = LumpTableFor(lump);
      auto* bytes = static_cast<uint8_t*>(table.storage);
      int32_t count = lump == LUMP_VISIBILITY ? 0 : kRecordsPerTable;
      for (size_t i = 0; i < static_cast<size_t>(table.record_size) * count; ++i) bytes[i] = PatternByte(lump, i);
      if (table.count != nullptr) *table.count = count;
    }
  }
  static std::vector<uint8_t> Snapshot(int lump) {
    LumpTable table = LumpTableFor(lump);
    auto* bytes = static_cast<uint8_t*>(table.storage);
    return {bytes, bytes + static_cast<size_t>(table.record_size) * kRecordsPerTable + 8};
  }
};

TEST_F(LevelByteOrder, ReversingConverterTurnsEveryFieldWithItsOwnWidth) {
  ConvertLevelByteOrderWith<ReversedByteOrder>(false);
  for (const RecordLayout& layout : kLayouts) {
    LumpTable table = LumpTableFor(layout.lump);
    auto* bytes = static_cast<const uint8_t*>(table.storage);
    size_t offset = 0;
    for (int record = 0; record < kRecordsPerTable; ++record) {
      for (int width : layout.widths) {
        size_t span = static_cast<size_t>(std::abs(width));
        for (size_t k = 0; k < span; ++k) {
          size_t source = width < 0 ? offset + k : offset + span - 1 - k;
          ASSERT_EQ(bytes[offset + k], PatternByte(layout.lump, source))
              << table.name << " record " << record << " byte " << offset + k;
        }
        offset += span;
      }
    }
    EXPECT_EQ(offset, static_cast<size_t>(table.record_size) * kRecordsPerTable) << table.name;
    EXPECT_EQ(bytes[offset], 0) << table.name << ": storage past the count was touched";
  }
}

TEST_F(LevelByteOrder, ByteLumpsAreNeverConverted) {
  std::vector<std::vector<uint8_t>> before;
  for (int lump : {LUMP_ENTITIES, LUMP_LIGHTING, LUMP_RESERVED}) before.push_back(Snapshot(lump));
  ConvertLevelByteOrderWith<ReversedByteOrder>(false);
  int i = 0;
  for (int lump : {LUMP_ENTITIES, LUMP_LIGHTING, LUMP_RESERVED}) EXPECT_EQ(Snapshot(lump), before[i++]);
}

TEST_F(LevelByteOrder, ConvertingTwiceRestoresEveryTable) {
  std::vector<std::vector<uint8_t>> before;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) before.push_back(Snapshot(lump));
  ConvertLevelByteOrderWith<ReversedByteOrder>(false);
  ConvertLevelByteOrderWith<ReversedByteOrder>(true);
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) EXPECT_EQ(Snapshot(lump), before[lump]) << lump;
}

void StoreWord(int index, int32_t value) { std::memcpy(visdata.data() + 4 * index, &value, 4); }
int32_t WordAt(int index) {
  int32_t value;
  std::memcpy(&value, visdata.data() + 4 * index, 4);
  return value;
}

// The cluster count is read after its conversion when loading and before it
// when writing, so that both directions convert exactly count pairs.
TEST_F(LevelByteOrder, ClusterTableConvertsExactlyItsPairsInBothDirections) {
  for (bool to_file_order : {false, true}) {
    SCOPED_TRACE(to_file_order ? "to file order" : "to host order");
    std::memset(visdata.data(), 0, 64);
    StoreWord(0, to_file_order ? 3 : ReverseBytes32(3));
    for (int word = 1; word <= 8; ++word) StoreWord(word, word);
    ConvertLevelByteOrderWith<ReversedByteOrder>(to_file_order);
    EXPECT_EQ(WordAt(0), to_file_order ? ReverseBytes32(3) : 3);
    for (int word = 1; word <= 6; ++word) EXPECT_EQ(WordAt(word), ReverseBytes32(word)) << word;
    EXPECT_EQ(WordAt(7), 7);
    EXPECT_EQ(WordAt(8), 8);
  }
}

TEST_F(LevelByteOrder, NegativeOrAbsentClusterCountConvertsNoPairs) {
  StoreWord(0, -2);
  StoreWord(1, 5);
  ConvertLevelByteOrderWith<HostByteOrder>(false);
  EXPECT_EQ(WordAt(0), -2);
  EXPECT_EQ(WordAt(1), 5);
}

TEST_F(LevelByteOrder, ClusterTableLargerThanTheLumpIsRefused) {
  StoreWord(0, (MAX_MAP_VISDATA - 4) / 8 + 1);
  EXPECT_EQ(StdoutOfStop([] { ConvertLevelByteOrder(false); }),
            "\n************ ERROR ************\nConvertLevelByteOrder: visdata cluster_count 131072 needs "
            "1048580 bytes, more than the 1048576 the table holds\n");
}

}  // namespace
