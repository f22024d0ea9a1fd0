#include "pellix/brush_side_remap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level_tables.h"
#include "pellix/texinfo_merge.h"
#include "testing/captured_output.h"

namespace {

struct RemapCase {
  const char* name;
  int16_t side_texinfo;
  int32_t record_zero_flags;
  int16_t expected_texinfo;
  const char* expected_output;
};

// Four records: flags record0, 8, record0, 8; so 2 goes to 0 and 3 to 1.
TEST(RemapBrushSides, PointsSidesAtTheirLeaderAndLeavesOutsideIndicesAlone) {
  const RemapCase cases[] = {
      {"leader stays", 1, 0, 1, ""},
      {"follower moves", 2, 0, 0, ""},
      {"follower of another class", 3, 16, 1, ""},
      {"none", -1, 16, -1, ""},
      {"most negative", -32768, 16, -32768, ""},
      {"at the table's capacity", MAX_MAP_TEXINFO, 16, MAX_MAP_TEXINFO, ""},
      {"far past the table", 32767, 16, 32767, ""},
      {"past the count, record 0 plain", 4, 0, 0, ""},
      {"past the count, record 0 flagged", 4, 16, 0, "4 trans 0 (0 16)\n"},
      {"last slot of the table", MAX_MAP_TEXINFO - 1, 512, 0, "8191 trans 0 (0 512)\n"},
  };
  for (const RemapCase& test : cases) {
    SCOPED_TRACE(test.name);
    ClearLevelTables();
    num_texinfo = 4;
    for (int i = 0; i < 4; ++i) texinfo[i].surface_flags = i % 2 ? 8 : test.record_zero_flags;
    num_brush_sides = 3;
    brushsides[0] = {11, 0};
    brushsides[1] = {12, test.side_texinfo};
    brushsides[2] = {13, 3};
    MergeTexinfos();

    EXPECT_EQ(StdoutOf(RemapBrushSides), test.expected_output);
    EXPECT_EQ(brushsides[1].texinfo, test.expected_texinfo);
    EXPECT_EQ(brushsides[1].plane_index, 12);
    EXPECT_EQ(brushsides[0].texinfo, 0);
    EXPECT_EQ(brushsides[2].texinfo, 1);
  }
}

TEST(RemapBrushSides, SidesPastTheCountAreUntouched) {
  ClearLevelTables();
  num_texinfo = 2;
  texinfo[1].surface_flags = texinfo[0].surface_flags;
  num_brush_sides = 1;
  brushsides[0] = {0, 1};
  brushsides[1] = {0, 1};
  MergeTexinfos();
  RemapBrushSides();
  EXPECT_EQ(brushsides[0].texinfo, 0);
  EXPECT_EQ(brushsides[1].texinfo, 1);
}

}  // namespace
