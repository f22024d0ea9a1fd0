/*
 * Loads small levels into the global tables, runs the merge and then the remap, and checks where
 * the sides end up, with one table of cases also checking what is printed. The order matters,
 * because the merge reads the loaded records to fill the classes that the remap then follows.
 */
#include "pellix/brush_side_remap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/level_tables.h"
#include "testing/level_builder.h"
#include "pellix/texinfo_merge.h"
#include "testing/captured_output.h"

namespace {

struct RemapCase {
  const char* name;
  int16_t side_texinfo;
  // Also the second number of a printed pair: slot 4 reads flags 0, so 16 here prints a line and 0
  // prints none.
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
    TestLevel level;
    for (int i = 0; i < 4; ++i) {
      level.texinfo.push_back(TexInfoRecord("", {0, 0, 0}, 0, {0, 0, 0}, 0, i % 2 ? 8 : test.record_zero_flags));
    }
    // The outer sides have fixed outcomes, 0 staying 0 and 3 going to 1, so a case that leaves the
    // middle side alone still shows that the loop carried on past it.
    level.brushsides = {{11, 0}, {12, test.side_texinfo}, {13, 3}};
    LoadIntoTables(level);
    TexinfoClasses classes;
    MergeTexinfos(classes);

    EXPECT_EQ(StdoutOf([&] { RemapBrushSides(classes); }), test.expected_output);
    EXPECT_EQ(brushsides[1].texinfo, test.expected_texinfo);
    EXPECT_EQ(brushsides[1].plane_index, 12);
    EXPECT_EQ(brushsides[0].texinfo, 0);
    EXPECT_EQ(brushsides[2].texinfo, 1);
  }
}

TEST(RemapBrushSides, SidesPastTheCountAreUntouched) {
  TestLevel level;
  level.texinfo.resize(2);
  level.brushsides = {{0, 1}};
  LoadIntoTables(level);
  // Both records have equal flags, so this 1 would turn into 0 if the loop ran beyond
  // num_brush_sides.
  brushsides[1] = {0, 1};  // a record past the count
  TexinfoClasses classes;
  MergeTexinfos(classes);
  RemapBrushSides(classes);
  EXPECT_EQ(brushsides[0].texinfo, 0);
  EXPECT_EQ(brushsides[1].texinfo, 1);
}

}  // namespace
