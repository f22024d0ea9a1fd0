#include "level/level_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "common/static_image_size.h"

namespace {

// The out-of-memory message counts the fixed tables as memory in use, so the
// image that the runtime measures must hold every one of them.
TEST(LevelTables, TheStaticImageHoldsEveryTable) {
  int64_t table_bytes = 0;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    LumpTable table = LumpTableFor(lump);
    table_bytes += int64_t{table.capacity} * table.record_size;
  }
  EXPECT_GT(table_bytes, 13 * 1024 * 1024);
  EXPECT_GT(StaticImageSize(), table_bytes);
}

}  // namespace
