#include "korvex/analysis/brush_side_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/process_state.h"
#include "korvex/dialects/map_dialect.h"
#include "korvex/korvex_run.h"
#include "testing/captured_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/scratch_dir.h"

namespace {

// The box from (0, 0, 0) to maxs as brush 0 (sides 0 to 5: +x, -x, +y, -y,
// +z, -z), with further sides added by the case.
struct SelectionCase {
  const char* name;
  Vec3 maxs;
  std::function<void(TestLevel&, std::vector<LevelBrushSide>&)> extra;
  std::vector<int> left_out;  // in standard and valve220
};

LevelBrushSide Side(TestLevel& level, Vec3 normal, float distance) {
  return {static_cast<uint16_t>(level.AddPlane(normal, distance)), 0};
}

// The face of the box's +x side (plane 0).
void DrawPlusX(TestLevel& level) { level.AddFace(0, 0, {{64, 0, 0}, {64, 0, 64}, {64, 64, 64}, {64, 64, 0}}); }

const float kHalfRoot2 = static_cast<float>(std::sqrt(0.5));
const float kThirdRoot3 = static_cast<float>(1 / std::sqrt(3.0));

const SelectionCase kCases[] = {
    {"bevel along an edge", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       s.push_back(Side(l, {kHalfRoot2, kHalfRoot2, 0}, static_cast<float>(64 * std::sqrt(2.0))));
     },
     {6}},
    {"bevel at a corner", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       s.push_back(Side(l, {kThirdRoot3, kThirdRoot3, kThirdRoot3}, static_cast<float>(64 * std::sqrt(3.0))));
     },
     {6}},
    {"a side beyond the brush", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) { s.push_back(Side(l, {0, 0, 1}, 80)); }, {6}},
    {"bevel that cuts a corner off", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       s.push_back(Side(l, {kHalfRoot2, kHalfRoot2, 0}, static_cast<float>(64 * std::sqrt(2.0) - 1)));
     },
     {}},
    {"two bevels, one after the other", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       s.push_back(Side(l, {kHalfRoot2, kHalfRoot2, 0}, static_cast<float>(64 * std::sqrt(2.0))));
       s.push_back(Side(l, {-kHalfRoot2, kHalfRoot2, 0}, static_cast<float>(0 * std::sqrt(2.0) + 64 * kHalfRoot2)));
     },
     {6, 7}},
    {"undrawn twin of a drawn side", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       DrawPlusX(l);
       s.push_back(Side(l, {1, 5e-5f, 0}, 64.002f));
     },
     {6}},
    {"drawn twin of an undrawn side", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       int twin = l.AddPlane({1, 5e-5f, 0}, 64.002f);
       s.push_back({static_cast<uint16_t>(twin), 0});
       // Stored on the plane facing the other way, as compilers store faces.
       int back = l.AddPlane({-1, -5e-5f, 0}, -64.002f);
       l.AddFace(back, 1, {{64.002f, 0, 0}, {64.002f, 0, 64}, {64, 64, 64}, {64, 64, 0}});
     },
     {0}},
    // The next brush's face, on the side's plane but facing into the brush.
    {"a face looking into the brush draws its side too", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       int back = l.AddPlane({-1, 0, 0}, -64);
       l.AddFace(back, 0, {{64, 0, 0}, {64, 64, 0}, {64, 64, 64}, {64, 0, 64}});
       s.push_back(Side(l, {1, 5e-5f, 0}, 64.002f));
     },
     {6}},
    {"a bevel on the next brush's face is drawn", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       float distance = static_cast<float>(64 * std::sqrt(2.0));
       s.push_back(Side(l, {kHalfRoot2, kHalfRoot2, 0}, distance));
       int back = l.AddPlane({-kHalfRoot2, -kHalfRoot2, 0}, -distance);
       l.AddFace(back, 0, {{84, 44, 0}, {44, 84, 0}, {44, 84, 64}, {84, 44, 64}});
     },
     {}},
    // Merged with the faces of the brushes around it, the face reaches ten
    // units past the brush on every side; its twin is the side that goes.
    {"a face reaching past the brush draws its side", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       l.AddFace(0, 0, {{64, -10, -10}, {64, -10, 74}, {64, 74, 74}, {64, 74, -10}});
       s.push_back(Side(l, {1, 5e-5f, 0}, 64.002f));
     },
     {6}},
    // Within 0.1 of the brush the face covers 0.05 by 0.05, then 0.15 by 0.15.
    {"a face on less than 0.01 of the brush draws nothing", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       l.AddFace(0, 0, {{64, 64.05f, 64.05f}, {64, 64.05f, 100}, {64, 100, 100}, {64, 100, 64.05f}});
       s.push_back(Side(l, {1, 5e-5f, 0}, 64.002f));
     },
     {0}},
    {"a face on more than 0.01 of the brush draws its side", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       l.AddFace(0, 0, {{64, 63.95f, 63.95f}, {64, 63.95f, 100}, {64, 100, 100}, {64, 100, 63.95f}});
       s.push_back(Side(l, {1, 5e-5f, 0}, 64.002f));
     },
     {6}},
    {"a face on the plane but off the brush draws nothing", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       l.AddFace(0, 0, {{64, 200, 0}, {64, 200, 64}, {64, 264, 64}, {64, 264, 0}});
       s.push_back(Side(l, {1, 5e-5f, 0}, 64.002f));
     },
     {0}},
    {"twins farther apart than 0.01", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       DrawPlusX(l);
       s.push_back(Side(l, {1, 0, 0}, 64.02f));
     },
     {6}},  // beyond the brush, so no area: it goes for that reason
    {"twin inside, farther apart than 0.01", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       DrawPlusX(l);
       s.push_back(Side(l, {1, 0, 0}, 63.98f));
     },
     {}},
    {"twin leaning across a long side would grow the brush", {64, 1024, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       l.AddFace(0, 0, {{64, 0, 0}, {64, 0, 64}, {64, 1024, 64}, {64, 1024, 0}});
       s.push_back(Side(l, {1, 9e-5f, 0}, 64.005f));
     },
     {}},
    {"normals 2e-4 apart are no twins", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       DrawPlusX(l);
       s.push_back(Side(l, {1, 2e-4f, 0}, 64.002f));
     },
     {}},
};

std::vector<int> LeftOut(const BrushSideSelection& selection, int32_t side_count) {
  std::vector<int> left_out;
  for (int s = 0; s < side_count; ++s) {
    if (!selection.IsWritten(s)) left_out.push_back(s);
  }
  return left_out;
}

// The side lines of the map a korvex run in this process writes of level in
// dialect, with level's brushes as the world's.
size_t SideLinesWritten(const TestLevel& level, const MapDialect& dialect) {
  TestLevel world = level;
  world.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  std::vector<uint16_t> every_brush;
  for (size_t b = 0; b < world.brushes.size(); ++b) every_brush.push_back(static_cast<uint16_t>(b));
  world.AddModel(every_brush);
  ScratchDir scratch;
  KorvexOptions options;
  options.input = scratch.Path("level.bsp");
  options.output = scratch.Path("level.map");
  options.dialect = dialect;
  WriteFileBytes(options.input, BuildLevelFile(world));
  ResetProcessState();
  StdoutOf([&] { DecompileLevel(options); });
  std::istringstream map(ReadFileText(options.output));
  size_t lines = 0;
  for (std::string line; std::getline(map, line);) {
    if (!line.empty() && line[0] == '(') ++lines;
  }
  return lines;
}

TEST(BrushSideSelectionTest, LeavesOutOnlyWhatTheRuleLetsGo) {
  for (const SelectionCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TestLevel level;
    level.AddTexInfo("wall", {1, 0, 0}, 0, {0, 1, 0}, 0);
    std::vector<LevelBrushSide> sides = level.AddBoxSides({0, 0, 0}, c.maxs, [] { return int16_t{0}; });
    c.extra(level, sides);
    level.AddBrush(sides);
    ResetProcessState();
    LoadIntoTables(level);
    BrushSideSelection selection = SelectBrushSides();
    EXPECT_EQ(LeftOut(selection, static_cast<int32_t>(sides.size())), c.left_out);
    EXPECT_EQ(selection.LeftOutCount(), static_cast<int32_t>(c.left_out.size()));
    // The map holds every side in a dialect that keeps them all, and the
    // others leave out what the selection does.
    for (const MapDialect* dialect : MapDialects()) {
      size_t kept = dialect->for_compilers ? sides.size() - c.left_out.size() : sides.size();
      EXPECT_EQ(SideLinesWritten(level, *dialect), kept) << dialect->name;
    }
  }
}

// A side is written last for its texinfo record's skip (0x200) or hint
// (0x100) flag; a side without a record reads the first one, and a side no
// brush lists is not looked at.
TEST(BrushSideSelectionTest, SkipAndHintSidesAreWrittenLast) {
  struct FlagCase {
    int32_t flags;
    bool last;
  };
  const FlagCase cases[] = {{0, false}, {0x100, true}, {0x200, true}, {0x300, true}, {0x80, false}, {0x400, false}};
  for (int32_t first_flags : {0, 0x100}) {
    SCOPED_TRACE(first_flags);
    TestLevel level;
    for (size_t k = 0; k < std::size(cases); ++k) {
      level.AddTexInfo("t" + std::to_string(k), {1, 0, 0}, 0, {0, 1, 0}, 0, k == 0 ? first_flags : cases[k].flags);
    }
    int16_t next_texinfo = 0;
    std::vector<LevelBrushSide> sides = level.AddBoxSides({0, 0, 0}, {64, 64, 64}, [&] { return next_texinfo++; });
    // A bevel that cuts a corner off, so that every side stays.
    sides.push_back(Side(level, {kHalfRoot2, kHalfRoot2, 0}, static_cast<float>(64 * std::sqrt(2.0) - 1)));
    sides.back().texinfo = -1;
    level.AddBrush(sides);
    // A side that no brush lists is not written, whatever record it names.
    level.brushsides.push_back({0, 99});
    ResetProcessState();
    LoadIntoTables(level);
    BrushSideSelection selection = SelectBrushSides();
    for (size_t k = 0; k < std::size(cases); ++k) {
      bool last = k == 0 ? first_flags != 0 : cases[k].last;
      EXPECT_EQ(selection.IsWrittenLast(static_cast<int64_t>(k)), last) << "side " << k;
      EXPECT_FALSE(BrushSideSelection{}.IsWrittenLast(static_cast<int64_t>(k)));
    }
    EXPECT_EQ(selection.IsWrittenLast(static_cast<int64_t>(std::size(cases))), first_flags != 0) << "no record";
    EXPECT_FALSE(selection.IsWrittenLast(static_cast<int64_t>(std::size(cases)) + 1));
    const std::vector<int64_t> order = first_flags == 0 ? std::vector<int64_t>{0, 4, 5, 6, 1, 2, 3}
                                                        : std::vector<int64_t>{4, 5, 0, 1, 2, 3, 6};
    EXPECT_EQ(selection.WrittenInOrder(0, 7), order);
    EXPECT_EQ(BrushSideSelection{}.WrittenInOrder(0, 7), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6}));
  }
}

TEST(BrushSideSelectionTest, KeepsEveryBrushOfTooFewOrSharedSides) {
  TestLevel level;
  level.AddTexInfo("wall", {1, 0, 0}, 0, {0, 1, 0}, 0);
  std::vector<LevelBrushSide> sides = level.AddBoxSides({0, 0, 0}, {64, 64, 64}, [] { return int16_t{0}; });
  sides.push_back(Side(level, {0, 0, 1}, 80));  // beyond the brush
  level.AddBrush(sides);
  // A second brush listing the same sides.
  level.brushes.push_back(level.brushes[0]);
  // A brush of four sides, one of them beyond the rest: four is the least.
  std::vector<LevelBrushSide> four = {Side(level, {1, 0, 0}, 8), Side(level, {-1, 0, 0}, 8),
                                      Side(level, {0, 1, 0}, 8), Side(level, {0, 1, 0}, 20)};
  level.AddBrush(four);
  ResetProcessState();
  LoadIntoTables(level);
  EXPECT_EQ(LeftOut(SelectBrushSides(), static_cast<int32_t>(level.brushsides.size())), std::vector<int>{});

  // With the second brush gone, the side beyond the first goes too.
  level.brushes.erase(level.brushes.begin() + 1);
  ResetProcessState();
  LoadIntoTables(level);
  EXPECT_EQ(LeftOut(SelectBrushSides(), static_cast<int32_t>(level.brushsides.size())), std::vector<int>{6});
}

}  // namespace
