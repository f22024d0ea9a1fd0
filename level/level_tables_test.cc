#include "level/level_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/static_image_size.h"
#include "common/tracked_memory.h"
#include "level/carried_lumps.h"
#include "level/level_load.h"
#include "level/trailing_bytes.h"
#include "testing/captured_output.h"
#include "testing/every_lump_level.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/scratch_dir.h"

namespace {

// The out-of-memory message counts the fixed tables as memory in use, so the
// image that the runtime measures must hold every one of them.
TEST(LevelTables, TheStaticImageHoldsEveryTable) {
  int64_t table_bytes = 0;
  for (const LumpTable& table : LumpTables()) table_bytes += int64_t{table.capacity} * table.record_size;
  EXPECT_GT(table_bytes, 13 * 1024 * 1024);
  EXPECT_GT(StaticImageSize(), table_bytes);
}

TEST(LevelTables, AnIndexThatNamesNoLumpStops) {
  for (int index : {-1, LEVEL_LUMP_COUNT, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(StdoutOfStop([index] { LumpTableFor(index); }),
              Framed("LumpTableFor: " + std::to_string(index) + " is not a lump index (0 to 18)"));
  }
  EXPECT_EQ(LumpTableFor(LUMP_AREAPORTALS).storage, areaportals.data());
  EXPECT_EQ(LumpTableFor(LUMP_ENTITIES).storage, entdata.data());
}

bool StorageIsZero(const LumpTable& table) {
  const auto* bytes = static_cast<const uint8_t*>(table.storage);
  size_t size = static_cast<size_t>(table.capacity) * static_cast<size_t>(table.record_size);
  return std::all_of(bytes, bytes + size, [](uint8_t byte) { return byte == 0; });
}

// After a load that filled every table, kept bytes after the last lump and
// carried a lump past its table, a reset leaves the process as it started:
// every table zero to its capacity, every count zero, nothing held.
TEST(LevelTables, ClearingLeavesEveryTableAsAtProcessStart) {
  ScratchDir scratch;
  TestLevel level = EveryLumpLevel();
  level.reserved = {1, 2, 3};
  level.areas.resize(MAX_MAP_AREAS + 1, LevelArea{7, 8});
  LevelLayout layout;
  layout.trailing_bytes = {'B', 'S', 'P', 'X', 9, 9};
  std::string path = scratch.Path("every_lump.bsp");
  WriteFileBytes(path, BuildLevelFile(level, layout));
  ClearLevelTables();
  int64_t before = bytes_in_use;
  LoadBSPFile(path.c_str(), AfterLastLump::kKeep, LumpSet{LUMP_PLANES});
  ASSERT_NE(carried_lumps[LUMP_AREAS].bytes, nullptr);
  ASSERT_GT(trailing_bytes.length, 0);
  ASSERT_EQ(reserved[2], 3);
  for (const LumpTable& table : LumpTables()) {
    if (table.index != LUMP_AREAS) {
      ASSERT_FALSE(StorageIsZero(table)) << table.name << " was not filled";
    }
  }

  ClearLevelTables();
  for (const LumpTable& table : LumpTables()) {
    EXPECT_TRUE(StorageIsZero(table)) << table.name;
    if (table.count != nullptr) {
      EXPECT_EQ(*table.count, 0) << table.name;
    }
  }
  EXPECT_EQ(carried_lumps[LUMP_AREAS].bytes, nullptr);
  EXPECT_EQ(trailing_bytes.length, 0);
  EXPECT_EQ(bytes_in_use, before);
}

// A count set past the table (a test can, the loader cannot) clears the
// table to its end and no further.
TEST(LevelTables, ClearingACountPastItsTableStopsAtTheTablesEnd) {
  ClearLevelTables();
  brushes[MAX_MAP_BRUSHES - 1].contents = 5;
  num_brushes = MAX_MAP_BRUSHES + 10;
  ClearLevelTables();
  EXPECT_EQ(brushes[MAX_MAP_BRUSHES - 1].contents, 0);
  EXPECT_EQ(num_brushes, 0);
}

}  // namespace
