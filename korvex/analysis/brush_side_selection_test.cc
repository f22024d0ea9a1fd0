#include "korvex/analysis/brush_side_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// A face of the level on plane_index, facing the way the plane does (side
// 0) or the other way (side 1), with these corners.
void AddFace(TestLevel& level, int plane_index, int16_t side, const std::vector<Vec3>& corners) {
  LevelFace face{};
  face.plane_index = static_cast<uint16_t>(plane_index);
  face.side = side;
  face.first_edge = static_cast<int32_t>(level.surfedges.size());
  face.edge_count = static_cast<int16_t>(corners.size());
  uint16_t first_vertex = static_cast<uint16_t>(level.vertexes.size());
  for (const Vec3& corner : corners) level.vertexes.push_back({corner});
  for (size_t i = 0; i < corners.size(); ++i) {
    uint16_t a = static_cast<uint16_t>(first_vertex + i);
    uint16_t b = static_cast<uint16_t>(first_vertex + (i + 1) % corners.size());
    // Every other edge is stored the other way round, so both signs of a
    // surfedge are walked.
    if (i % 2 == 0) {
      level.surfedges.push_back(static_cast<int32_t>(level.edges.size()));
      level.edges.push_back({{a, b}});
    } else {
      level.surfedges.push_back(-static_cast<int32_t>(level.edges.size()));
      level.edges.push_back({{b, a}});
    }
  }
  level.faces.push_back(face);
}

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
void DrawPlusX(TestLevel& level) { AddFace(level, 0, 0, {{64, 0, 0}, {64, 0, 64}, {64, 64, 64}, {64, 64, 0}}); }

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
       AddFace(l, back, 1, {{64.002f, 0, 0}, {64.002f, 0, 64}, {64, 64, 64}, {64, 64, 0}});
     },
     {0}},
    {"a face looking into the brush draws nothing", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       int back = l.AddPlane({-1, 0, 0}, -64);
       AddFace(l, back, 0, {{64, 0, 0}, {64, 64, 0}, {64, 64, 64}, {64, 0, 64}});
       s.push_back(Side(l, {1, 5e-5f, 0}, 64.002f));
     },
     {0}},
    {"a face on the plane but off the brush draws nothing", {64, 64, 64},
     [](TestLevel& l, std::vector<LevelBrushSide>& s) {
       AddFace(l, 0, 0, {{64, 200, 0}, {64, 200, 64}, {64, 264, 64}, {64, 264, 0}});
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
       AddFace(l, 0, 0, {{64, 0, 0}, {64, 0, 64}, {64, 1024, 64}, {64, 1024, 0}});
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
