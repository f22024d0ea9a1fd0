// korvex --seal on small levels whose tree marks solid what their brushes
// leave open: the caulk fillers it writes close the gap, stay inside solid
// leaves, and a level whose brushes fill every solid leaf gets none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <string>
#include <vector>

#include "korvex/dialects/map_dialect.h"
#include "testing/brush_polytope.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "tests/map_reader.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {

constexpr float kTop = 128;  // the world reaches from z = 0 to here

// Two 64-unit boxes side by side on the floor of a world 129 units long and
// kTop high, with empty space above z = 64. With a crack, the second box
// starts at x = 65 and the tree holds the 1-unit slab between them as a
// solid leaf of its own that lists no brush (or, split, two sibling leaves
// divided at y = 32); without, it starts at x = 64.
TestLevel TwoBoxLevel(bool crack, bool split_crack = false) {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  level.AddTexInfo("wall", {1, 0, 0}, 0, {0, 1, 0}, 0);
  int a = level.AddBoxBrush({0, 0, 0}, {64, 64, 64});
  int b = level.AddBoxBrush({crack ? 65.0f : 64.0f, 0, 0}, {129, 64, 64});
  int above = level.AddPlane({0, 0, 1}, 64);
  int at_64 = level.AddPlane({1, 0, 0}, 64);
  int at_65 = level.AddPlane({1, 0, 0}, 65);
  int empty_leaf = level.AddLeaf({});
  level.leafs[empty_leaf].contents = 0;
  int leaf_a = level.AddLeaf({static_cast<uint16_t>(a)});
  int leaf_b = level.AddLeaf({static_cast<uint16_t>(b)});
  // Child 0 lies in front of a node's plane, child 1 behind it.
  level.AddNode(LeafReference(empty_leaf), 1);
  level.nodes[0].plane_index = above;
  if (crack) {
    int leaf_crack = level.AddLeaf({});
    level.AddNode(2, LeafReference(leaf_a));
    level.AddNode(LeafReference(leaf_b), split_crack ? 3 : LeafReference(leaf_crack));
    level.nodes[2].plane_index = at_65;
    if (split_crack) {
      int lower_half = level.AddLeaf({});
      level.AddNode(LeafReference(leaf_crack), LeafReference(lower_half));
      level.nodes[3].plane_index = level.AddPlane({0, 1, 0}, 32);
    }
  } else {
    level.AddNode(LeafReference(leaf_b), LeafReference(leaf_a));
  }
  level.nodes[1].plane_index = at_64;
  level.AddModelWithRoot(0);
  level.models[0].mins = {0, 0, 0};
  level.models[0].maxs = {129, 64, kTop};
  return level;
}

// The world's tree of a level: what --seal reads.
struct WorldTree {
  std::vector<LevelPlane> planes;
  std::vector<LevelNode> nodes;
  std::vector<LevelLeaf> leafs;
  LevelModel world;
};

WorldTree TreeOf(const TestLevel& level) { return {level.planes, level.nodes, level.leafs, level.models.at(0)}; }

WorldTree TreeOf(const std::vector<uint8_t>& file) {
  constexpr int kPlanes = 1, kNodes = 4, kLeafs = 8, kModels = 13;
  return {LumpRecordsOf<LevelPlane>(file, kPlanes), LumpRecordsOf<LevelNode>(file, kNodes),
          LumpRecordsOf<LevelLeaf>(file, kLeafs), LumpRecordsOf<LevelModel>(file, kModels).at(0)};
}

HalfSpace Facing(const LevelPlane& plane, bool front) {
  double sign = front ? -1 : 1;
  return {{sign * plane.normal.x, sign * plane.normal.y, sign * plane.normal.z}, sign * plane.distance};
}

std::vector<HalfSpace> WorldBounds(const WorldTree& level) {
  const LevelModel& world = level.world;
  return {{{1, 0, 0}, world.maxs.x},  {{-1, 0, 0}, -world.mins.x}, {{0, 1, 0}, world.maxs.y},
          {{0, -1, 0}, -world.mins.y}, {{0, 0, 1}, world.maxs.z},  {{0, 0, -1}, -world.mins.z}};
}

// The leaf of the world's tree that holds point.
const LevelLeaf& LeafAtPoint(const WorldTree& level, const Point& point) {
  int32_t reference = level.world.root_node;
  while (reference >= 0) {
    const LevelNode& node = level.nodes[static_cast<size_t>(reference)];
    const LevelPlane& plane = level.planes[node.plane_index];
    double side = plane.normal.x * point[0] + plane.normal.y * point[1] + plane.normal.z * point[2] - plane.distance;
    reference = node.children[side >= 0 ? 0 : 1];
  }
  return level.leafs[static_cast<size_t>(-1 - reference)];
}

// Every solid leaf's cell, clipped to the world's bounds.
std::vector<Polytope> SolidCells(const WorldTree& level) {
  std::vector<Polytope> cells;
  struct Step {
    int32_t reference;
    std::vector<HalfSpace> path;
  };
  std::vector<Step> steps = {{level.world.root_node, WorldBounds(level)}};
  while (!steps.empty()) {
    Step step = steps.back();
    steps.pop_back();
    if (step.reference < 0) {
      if (level.leafs[static_cast<size_t>(-1 - step.reference)].contents & 1) cells.push_back(PolytopeOf(step.path));
      continue;
    }
    const LevelNode& node = level.nodes[static_cast<size_t>(step.reference)];
    for (int child = 0; child < 2; ++child) {
      Step next = step;
      next.reference = node.children[child];
      next.path.push_back(Facing(level.planes[node.plane_index], child == 0));
      steps.push_back(next);
    }
  }
  return cells;
}

Polytope SolidOf(const ReadBrush& brush) {
  std::vector<HalfSpace> planes;
  for (const ReadSide& side : brush.sides) {
    planes.push_back({{side.normal[0], side.normal[1], side.normal[2]}, side.distance});
  }
  return PolytopeOf(planes);
}

// Points well inside a solid: its centre and each corner a fifth of the
// way in from the centre.
std::vector<Point> InnerPoints(const Polytope& solid) {
  std::vector<Point> corners = CornersOf(solid);
  Point centre = {0, 0, 0};
  for (const Point& c : corners) {
    for (int i = 0; i < 3; ++i) centre[i] += c[i] / static_cast<double>(corners.size());
  }
  std::vector<Point> points = {centre};
  for (const Point& c : corners) {
    points.push_back({centre[0] + 0.8 * (c[0] - centre[0]), centre[1] + 0.8 * (c[1] - centre[1]),
                      centre[2] + 0.8 * (c[2] - centre[2])});
  }
  return points;
}

bool IsFiller(const ReadBrush& brush) {
  return !brush.sides.empty() && std::all_of(brush.sides.begin(), brush.sides.end(), [](const ReadSide& side) {
    return side.texture == "common/caulk";
  });
}

// A solid with its bounding box, which most points lie outside.
struct BoxedSolid {
  Polytope solid;
  Point mins;
  Point maxs;
};

BoxedSolid Boxed(Polytope solid) {
  BoxedSolid boxed{std::move(solid), {1e30, 1e30, 1e30}, {-1e30, -1e30, -1e30}};
  for (const Point& c : CornersOf(boxed.solid)) {
    for (int i = 0; i < 3; ++i) {
      boxed.mins[i] = std::min(boxed.mins[i], c[i]);
      boxed.maxs[i] = std::max(boxed.maxs[i], c[i]);
    }
  }
  return boxed;
}

bool Holds(const BoxedSolid& boxed, const Point& p) {
  for (int i = 0; i < 3; ++i) {
    if (p[i] < boxed.mins[i] - 1e-6 || p[i] > boxed.maxs[i] + 1e-6) return false;
  }
  return DistanceTo(p, boxed.solid) == 0;
}

struct SealedMap {
  ProgramRun run;
  std::string text;
  std::vector<BoxedSolid> fillers;
  std::vector<BoxedSolid> brushes;  // the world's own
};

SealedMap RunKorvex(const ScratchDir& scratch, const std::string& level_path, const std::string& format,
                    bool seal) {
  std::string map_path = scratch.Path(format + (seal ? "-sealed.map" : ".map"));
  std::vector<std::string> arguments = {"--format", format};
  if (seal) arguments.push_back("--seal");
  arguments.push_back(level_path);
  arguments.push_back(map_path);
  SealedMap result{RunProgram(KorvexProgram(), arguments), "", {}, {}};
  EXPECT_EQ(result.run.exit_status, 0) << result.run.output;
  result.text = ReadTextModeFile(map_path);
  std::vector<ReadEntity> map = ReadMap(result.text, FormOfDialect(format));
  for (const ReadBrush& brush : map.at(0).brushes) {
    if (!IsFiller(brush)) {
      // The fillers come after every brush of the world's own.
      EXPECT_TRUE(result.fillers.empty()) << "a world brush after a filler";
      result.brushes.push_back(Boxed(SolidOf(brush)));
      continue;
    }
    for (const ReadSide& side : brush.sides) {
      EXPECT_TRUE(side.long_form);
      EXPECT_EQ(side.contents, 1);
      EXPECT_EQ(side.flags, 128);
      EXPECT_EQ(side.value, 0);
    }
    result.fillers.push_back(Boxed(SolidOf(brush)));
  }
  return result;
}

bool IsFilled(const Point& point, const SealedMap& map) {
  auto holds = [&](const BoxedSolid& solid) { return Holds(solid, point); };
  return std::any_of(map.brushes.begin(), map.brushes.end(), holds) ||
         std::any_of(map.fillers.begin(), map.fillers.end(), holds);
}

// Points of the 1-unit slab between the boxes.
std::vector<Point> CrackPoints() {
  std::vector<Point> points;
  for (double x : {64.1, 64.5, 64.9}) {
    for (double y : {0.5, 32.0, 63.5}) {
      for (double z : {0.5, 32.0, 63.5}) points.push_back({x, y, z});
    }
  }
  return points;
}

// A cell whose faces have collapsed to fewer than four with area holds
// nothing to fill.
bool HasVolume(const Polytope& cell) {
  return std::count_if(cell.faces.begin(), cell.faces.end(),
                       [](const std::vector<Point>& face) { return FaceWidth(face) >= 0.001; }) >= 4;
}

// Every filler lies in solid leaves of the tree and within the world's
// bounds, and the world's brushes with the fillers fill every solid leaf.
void CheckFillers(const WorldTree& tree, const SealedMap& sealed) {
  Polytope bounds = PolytopeOf(WorldBounds(tree));
  int outside = 0;
  for (const BoxedSolid& filler : sealed.fillers) {
    for (const Point& p : InnerPoints(filler.solid)) {
      bool solid = (LeafAtPoint(tree, p).contents & 1) != 0 && DistanceTo(p, bounds) == 0;
      if (!solid && ++outside <= 5) ADD_FAILURE() << "a filler reaches " << p[0] << " " << p[1] << " " << p[2];
    }
  }
  int open = 0;
  for (const Polytope& cell : SolidCells(tree)) {
    if (!HasVolume(cell)) continue;
    for (const Point& p : InnerPoints(cell)) {
      if (!IsFilled(p, sealed) && ++open <= 5) ADD_FAILURE() << "open solid at " << p[0] << " " << p[1] << " " << p[2];
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(open, 0);
}

// The dialects --seal goes with, and those it does not.
std::vector<std::string> DialectNames(bool for_compilers) {
  std::vector<std::string> names;
  for (const MapDialect* dialect : MapDialects()) {
    if (dialect->for_compilers == for_compilers) names.push_back(dialect->name);
  }
  return names;
}

TEST(KorvexSeal, FillersCloseACrackThatTheTreeHoldsSolid) {
  ScratchDir scratch;
  TestLevel level = TwoBoxLevel(true);
  std::string level_path = scratch.Path("crack.bsp");
  WriteFileBytes(level_path, BuildLevelFile(level));
  for (const std::string& format : DialectNames(true)) {
    SCOPED_TRACE(format);
    SealedMap plain = RunKorvex(scratch, level_path, format, false);
    SealedMap sealed = RunKorvex(scratch, level_path, format, true);
    EXPECT_TRUE(plain.fillers.empty());
    ASSERT_FALSE(sealed.fillers.empty());
    EXPECT_EQ(sealed.brushes.size(), 2u);
    EXPECT_EQ(sealed.run.output, plain.run.output);
    // The brushes alone leave the crack open; with the fillers it is closed.
    std::vector<Point> crack = CrackPoints();
    EXPECT_FALSE(std::all_of(crack.begin(), crack.end(), [&](const Point& p) { return IsFilled(p, plain); }));
    for (const Point& p : crack) EXPECT_TRUE(IsFilled(p, sealed)) << p[0] << " " << p[1] << " " << p[2];
    CheckFillers(TreeOf(level), sealed);
    EXPECT_EQ(SolidCells(TreeOf(level)).size(), 3u);
  }
}

TEST(KorvexSeal, SiblingCellsThatBothNeedAFillerShareOne) {
  ScratchDir scratch;
  TestLevel level = TwoBoxLevel(true, true);
  std::string level_path = scratch.Path("split.bsp");
  WriteFileBytes(level_path, BuildLevelFile(level));
  for (const std::string& format : DialectNames(true)) {
    SCOPED_TRACE(format);
    SealedMap sealed = RunKorvex(scratch, level_path, format, true);
    ASSERT_EQ(sealed.fillers.size(), 1u);
    EXPECT_EQ(sealed.fillers[0].solid.planes.size(), 6u);
    for (const Point& p : CrackPoints()) EXPECT_TRUE(IsFilled(p, sealed));
    CheckFillers(TreeOf(level), sealed);
    EXPECT_EQ(SolidCells(TreeOf(level)).size(), 4u);
  }
}

TEST(KorvexSeal, ALevelWhoseBrushesFillItsSolidLeavesGetsNoFiller) {
  ScratchDir scratch;
  TestLevel level = TwoBoxLevel(false);
  std::string level_path = scratch.Path("whole.bsp");
  WriteFileBytes(level_path, BuildLevelFile(level));
  for (const std::string& format : DialectNames(true)) {
    SCOPED_TRACE(format);
    SealedMap plain = RunKorvex(scratch, level_path, format, false);
    SealedMap sealed = RunKorvex(scratch, level_path, format, true);
    EXPECT_TRUE(sealed.fillers.empty());
    EXPECT_EQ(sealed.text, plain.text);
    EXPECT_EQ(sealed.run.output, plain.run.output);
  }
}

TEST(KorvexSeal, ClassicCannotSeal) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("crack.bsp");
  WriteFileBytes(level_path, BuildLevelFile(TwoBoxLevel(true)));
  std::vector<std::vector<std::string>> command_lines = {{"--seal", level_path, scratch.Path("a.map")}};
  for (const std::string& name : DialectNames(false)) {
    command_lines.push_back({"--format", name, "--seal", level_path, scratch.Path("a.map")});
  }
  ASSERT_GT(command_lines.size(), 1u);
  for (const std::vector<std::string>& arguments : command_lines) {
    SCOPED_TRACE(arguments[1]);
    ProgramRun run = RunProgram(KorvexProgram(), arguments);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.output.find("korvex: --seal needs --format standard or --format valve220 (see korvex --help)\n"), std::string::npos)
        << run.output;
    EXPECT_TRUE(FilesIn(scratch.Path("")).size() == 1u);
  }
}

}  // namespace

namespace {

TEST(KorvexSeal, RealLevelsAreFilledWhereTheirTreesAreSolid) {
  const std::vector<std::string> level_paths = RealLevelPaths();
  if (level_paths.empty()) GTEST_SKIP() << "no real levels in '" << RealLevelsDir() << "'";
  ScratchDir scratch;
  for (const std::string& level_path : level_paths) {
    SCOPED_TRACE(level_path);
    SealedMap sealed = RunKorvex(scratch, level_path, "valve220", true);
    CheckFillers(TreeOf(ReadFileBytes(level_path)), sealed);
    std::printf("%s: %zu fillers beside %zu world brushes\n", level_path.c_str(), sealed.fillers.size(),
                sealed.brushes.size());
  }
}

}  // namespace
