// korvex --seal on small levels whose tree marks solid what their brushes
// leave open: the caulk fillers it writes close the gap, stay inside solid
// leaves and within a unit of the solid brushes whatever bounds the level
// stores, hold no repeated or idle plane, and are counted after the
// progress; a level whose brushes fill every solid leaf gets none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <array>
#include <cmath>
#include <utility>
#include <string>
#include <vector>

#include "korvex/dialects/map_dialect.h"
#include "level/level_tables.h"
#include "testing/brush_polytope.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "tests/map_reader.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {

constexpr float kTop = 128;  // the world's stored bounds reach from z = 0 to here

// What the tree holds between the boxes.
enum class Crack {
  kNone,       // the second box starts at x = 64
  kOneLeaf,    // the 1-unit slab to x = 65 is a solid leaf of its own that lists no brush
  kTwoHalves,  // the same slab as two sibling leaves divided at y = 32
  // Cut on the way down by a plane along an edge of the slab, by x = 64.5
  // twice and by a near-twin of it crossing it at y = 32; only the part
  // behind all of them is solid, the rest empty.
  kRepeatedPlanes,
};

struct TwoBoxes {
  Crack crack = Crack::kNone;
  // The leaves around the boxes' extent are solid, as a compiled level's
  // outside is; otherwise empty.
  bool solid_outside = false;
  // The world's stored bounds, which the fillers do not follow.
  Vec3 stored_mins = {0, 0, 0};
  Vec3 stored_maxs = {129, 64, kTop};
};

// Two 64-unit boxes side by side on the floor, from x = 0 to 129 and from
// y = 0 to 64, with empty space above z = 64 and the outside around them.
// With a crack, the second box starts at x = 65.
TestLevel TwoBoxLevel(const TwoBoxes& shape) {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  level.AddTexInfo("wall", {1, 0, 0}, 0, {0, 1, 0}, 0);
  int a = level.AddBoxBrush({0, 0, 0}, {64, 64, 64});
  int b = level.AddBoxBrush({shape.crack == Crack::kNone ? 64.0f : 65.0f, 0, 0}, {129, 64, 64});
  int empty_leaf = level.AddLeaf({});
  level.leafs[empty_leaf].contents = 0;
  int outside_leaf = level.AddLeaf({});
  level.leafs[outside_leaf].contents = shape.solid_outside ? 1 : 0;
  int leaf_a = level.AddLeaf({static_cast<uint16_t>(a)});
  int leaf_b = level.AddLeaf({static_cast<uint16_t>(b)});
  // Child 0 lies in front of a node's plane, child 1 behind it; each node
  // here has its back filled in by the next.
  auto node = [&](Vec3 normal, float distance, int32_t front) {
    int n = level.AddNode(front, 0);
    level.nodes[n].plane_index = level.AddPlane(normal, distance);
    return n;
  };
  int parent = node({0, 0, 1}, 64, LeafReference(empty_leaf));
  const std::pair<Vec3, float> outside[] = {
      {{-1, 0, 0}, 0}, {{1, 0, 0}, 129}, {{0, -1, 0}, 0}, {{0, 1, 0}, 64}, {{0, 0, -1}, 0}};
  for (const auto& [normal, distance] : outside) {
    int n = node(normal, distance, LeafReference(outside_leaf));
    level.nodes[parent].children[1] = n;
    parent = n;
  }
  int at_64 = node({1, 0, 0}, 64, LeafReference(leaf_b));
  level.nodes[parent].children[1] = at_64;
  level.nodes[at_64].children[1] = LeafReference(leaf_a);
  if (shape.crack != Crack::kNone) {
    int at_65 = node({1, 0, 0}, 65, LeafReference(leaf_b));
    level.nodes[at_64].children[0] = at_65;
    int leaf_crack = level.AddLeaf({});
    parent = at_65;
    if (shape.crack == Crack::kTwoHalves) {
      int lower_half = level.AddLeaf({});
      int half = node({0, 1, 0}, 32, LeafReference(leaf_crack));
      level.nodes[half].children[1] = LeafReference(lower_half);
      level.nodes[at_65].children[1] = half;
      parent = -1;
    } else if (shape.crack == Crack::kRepeatedPlanes) {
      const float half_root2 = static_cast<float>(std::sqrt(0.5));
      const std::pair<Vec3, float> cuts[] = {{{0, half_root2, half_root2}, 128 * half_root2},
                                             {{1, 0, 0}, 64.5f},
                                             {{1, 0, 0}, 64.5f},
                                             {{1, 5e-5f, 0}, 64.5016f}};
      for (const auto& [normal, distance] : cuts) {
        int n = node(normal, distance, LeafReference(empty_leaf));
        level.nodes[parent].children[1] = n;
        parent = n;
      }
    }
    if (parent >= 0) level.nodes[parent].children[1] = LeafReference(leaf_crack);
  }
  level.AddModelWithRoot(0);
  level.models[0].mins = shape.stored_mins;
  level.models[0].maxs = shape.stored_maxs;
  return level;
}

// The world's tree of a level and the brushes its leaves list: what --seal
// reads.
struct WorldTree {
  std::vector<LevelPlane> planes;
  std::vector<LevelNode> nodes;
  std::vector<LevelLeaf> leafs;
  std::vector<uint16_t> leafbrushes;
  std::vector<LevelBrush> brushes;
  std::vector<LevelBrushSide> brushsides;
  LevelModel world;
};

WorldTree TreeOf(const TestLevel& level) {
  return {level.planes, level.nodes,  level.leafs, level.leafbrushes, level.brushes, level.brushsides,
          level.models.at(0)};
}

WorldTree TreeOf(const std::vector<uint8_t>& file) {
  return {LumpRecordsOf<LevelPlane>(file, LUMP_PLANES),          LumpRecordsOf<LevelNode>(file, LUMP_NODES),
          LumpRecordsOf<LevelLeaf>(file, LUMP_LEAFS),            LumpRecordsOf<uint16_t>(file, LUMP_LEAFBRUSHES),
          LumpRecordsOf<LevelBrush>(file, LUMP_BRUSHES),         LumpRecordsOf<LevelBrushSide>(file, LUMP_BRUSHSIDES),
          LumpRecordsOf<LevelModel>(file, LUMP_MODELS).at(0)};
}

HalfSpace Facing(const LevelPlane& plane, bool front) {
  double sign = front ? -1 : 1;
  return {{sign * plane.normal.x, sign * plane.normal.y, sign * plane.normal.z}, sign * plane.distance};
}

HalfSpace UnitHalfSpace(const LevelPlane& plane) {
  double n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
  double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return {{n[0] / length, n[1] / length, n[2] / length}, plane.distance / length};
}

// Where the fillers may reach: the box around the solids of the brushes with
// the solid contents bit that the leaves of the world's tree list, rebuilt
// from their planes, grown by a unit. A solid with no bounds (its corners at
// the reach of a rebuilt polytope) adds nothing.
std::vector<HalfSpace> WorldBounds(const WorldTree& level) {
  Point mins = {1e30, 1e30, 1e30};
  Point maxs = {-1e30, -1e30, -1e30};
  std::vector<int32_t> pending = {level.world.root_node};
  while (!pending.empty()) {
    int32_t reference = pending.back();
    pending.pop_back();
    if (reference >= 0) {
      pending.push_back(level.nodes[static_cast<size_t>(reference)].children[0]);
      pending.push_back(level.nodes[static_cast<size_t>(reference)].children[1]);
      continue;
    }
    const LevelLeaf& leaf = level.leafs[static_cast<size_t>(-1 - reference)];
    for (uint32_t k = leaf.first_leaf_brush; k < leaf.first_leaf_brush + leaf.leaf_brush_count; ++k) {
      const LevelBrush& brush = level.brushes.at(level.leafbrushes.at(k));
      if (!(brush.contents & 1)) continue;
      std::vector<HalfSpace> planes;
      for (int32_t side = brush.first_side; side < brush.first_side + brush.side_count; ++side) {
        planes.push_back(UnitHalfSpace(level.planes.at(level.brushsides.at(static_cast<size_t>(side)).plane_index)));
      }
      std::vector<Point> corners = CornersOf(PolytopeOf(planes));
      bool bounded = !corners.empty() && std::all_of(corners.begin(), corners.end(), [](const Point& c) {
        return std::fabs(c[0]) < 5e5 && std::fabs(c[1]) < 5e5 && std::fabs(c[2]) < 5e5;
      });
      for (const Point& c : bounded ? corners : std::vector<Point>{}) {
        for (int i = 0; i < 3; ++i) {
          mins[i] = std::min(mins[i], c[i]);
          maxs[i] = std::max(maxs[i], c[i]);
        }
      }
    }
  }
  return {{{1, 0, 0}, maxs[0] + 1},  {{-1, 0, 0}, -(mins[0] - 1)}, {{0, 1, 0}, maxs[1] + 1},
          {{0, -1, 0}, -(mins[1] - 1)}, {{0, 0, 1}, maxs[2] + 1},  {{0, 0, -1}, -(mins[2] - 1)}};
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

// The plane of each of a filler's faces bounds it with a face at least
// 0.001 across, and no two of its planes are near-twins (normals within
// 1e-4 in every component, distances within 0.01), each with a margin.
void CheckCleanFiller(const Polytope& filler) {
  for (size_t i = 0; i < filler.planes.size(); ++i) {
    EXPECT_GE(FaceWidth(filler.faces[i]), 0.0009) << "filler plane " << i << " bounds nothing";
    for (size_t j = i + 1; j < filler.planes.size(); ++j) {
      const HalfSpace& a = filler.planes[i];
      const HalfSpace& b = filler.planes[j];
      bool twins = std::fabs(a.distance - b.distance) <= 0.009;
      for (int k = 0; k < 3; ++k) twins = twins && std::fabs(a.normal[k] - b.normal[k]) <= 0.9e-4;
      EXPECT_FALSE(twins) << "filler planes " << i << " and " << j << " are near-twins";
    }
  }
}

// Every filler lies in solid leaves of the tree and within the world's
// bounds and is a clean brush, and the world's brushes with the fillers fill
// every solid leaf.
void CheckFillers(const WorldTree& tree, const SealedMap& sealed) {
  Polytope bounds = PolytopeOf(WorldBounds(tree));
  int outside = 0;
  for (const BoxedSolid& filler : sealed.fillers) {
    for (const Point& p : InnerPoints(filler.solid)) {
      bool solid = (LeafAtPoint(tree, p).contents & 1) != 0 && DistanceTo(p, bounds) == 0;
      if (!solid && ++outside <= 5) ADD_FAILURE() << "a filler reaches " << p[0] << " " << p[1] << " " << p[2];
    }
    double farthest = FarthestCorner(filler.solid, bounds);
    if (farthest > 1e-6 && ++outside <= 5) ADD_FAILURE() << "a filler reaches " << farthest << " past the bounds";
    CheckCleanFiller(filler.solid);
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
  TestLevel level = TwoBoxLevel({Crack::kOneLeaf});
  std::string level_path = scratch.Path("crack.bsp");
  WriteFileBytes(level_path, BuildLevelFile(level));
  for (const std::string& format : DialectNames(true)) {
    SCOPED_TRACE(format);
    SealedMap plain = RunKorvex(scratch, level_path, format, false);
    SealedMap sealed = RunKorvex(scratch, level_path, format, true);
    EXPECT_TRUE(plain.fillers.empty());
    EXPECT_EQ(sealed.fillers.size(), 1u);
    EXPECT_EQ(sealed.brushes.size(), 2u);
    EXPECT_EQ(sealed.run.output, plain.run.output + "caulk filler brushes added: 1\n");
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
  TestLevel level = TwoBoxLevel({Crack::kTwoHalves});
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
  TestLevel level = TwoBoxLevel({});
  std::string level_path = scratch.Path("whole.bsp");
  WriteFileBytes(level_path, BuildLevelFile(level));
  for (const std::string& format : DialectNames(true)) {
    SCOPED_TRACE(format);
    SealedMap plain = RunKorvex(scratch, level_path, format, false);
    SealedMap sealed = RunKorvex(scratch, level_path, format, true);
    EXPECT_TRUE(sealed.fillers.empty());
    EXPECT_EQ(sealed.text, plain.text);
    EXPECT_EQ(sealed.run.output, plain.run.output + "caulk filler brushes added: 0\n");
  }
}

// The world stores bounds of +-99,999, as one real level does; the fillers
// of its solid outside stop a unit past its brushes, at x = -1 and 130,
// y = -1 and 65, z = -1 (above z = 64 it is empty).
TEST(KorvexSeal, FillersStopAUnitPastTheSolidBrushes) {
  ScratchDir scratch;
  TestLevel level = TwoBoxLevel({Crack::kOneLeaf, true, {-99999, -99999, -99999}, {99999, 99999, 99999}});
  std::string level_path = scratch.Path("huge.bsp");
  WriteFileBytes(level_path, BuildLevelFile(level));
  const Point kLeast = {-1, -1, -1};
  const Point kMost = {130, 65, 64};
  for (const std::string& format : DialectNames(true)) {
    SCOPED_TRACE(format);
    SealedMap sealed = RunKorvex(scratch, level_path, format, true);
    ASSERT_FALSE(sealed.fillers.empty());
    Point least = {1e30, 1e30, 1e30};
    Point most = {-1e30, -1e30, -1e30};
    for (const BoxedSolid& filler : sealed.fillers) {
      for (int i = 0; i < 3; ++i) {
        least[i] = std::min(least[i], filler.mins[i]);
        most[i] = std::max(most[i], filler.maxs[i]);
      }
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(least[i], kLeast[i], 1e-9) << "axis " << i;
      EXPECT_NEAR(most[i], kMost[i], 1e-9) << "axis " << i;
    }
    for (const Point& p : CrackPoints()) EXPECT_TRUE(IsFilled(p, sealed));
    CheckFillers(TreeOf(level), sealed);
    EXPECT_NE(sealed.run.output.find("\ncaulk filler brushes added: " + std::to_string(sealed.fillers.size()) + "\n"),
              std::string::npos)
        << sealed.run.output;
  }
}

// The solid part of the crack lies behind x = 64.5 twice over and a
// near-twin of it, and its cell touches a slanted plane along an edge: its
// filler keeps one of the three and not the slanted plane, six in all.
TEST(KorvexSeal, AFillerHoldsNoRepeatedOrIdlePlane) {
  ScratchDir scratch;
  TestLevel level = TwoBoxLevel({Crack::kRepeatedPlanes});
  std::string level_path = scratch.Path("repeated.bsp");
  WriteFileBytes(level_path, BuildLevelFile(level));
  for (const std::string& format : DialectNames(true)) {
    SCOPED_TRACE(format);
    SealedMap sealed = RunKorvex(scratch, level_path, format, true);
    ASSERT_EQ(sealed.fillers.size(), 1u);
    EXPECT_EQ(sealed.fillers[0].solid.planes.size(), 6u);
    for (const Point& p : {Point{64.1, 0.5, 0.5}, Point{64.4, 63.5, 63.5}, Point{64.4, 32, 32}}) {
      EXPECT_TRUE(IsFilled(p, sealed)) << p[0] << " " << p[1] << " " << p[2];
    }
    CheckFillers(TreeOf(level), sealed);
  }
}

// The count is progress: -q hides it, and with the map on standard output
// it goes to standard error with the rest.
TEST(KorvexSeal, TheFillerCountGoesWithTheProgress) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("crack.bsp");
  WriteFileBytes(level_path, BuildLevelFile(TwoBoxLevel({Crack::kOneLeaf})));
  ProgramRun quiet = RunProgram(KorvexProgram(), {"-q", "--format", "valve220", "--seal", level_path,
                                                  scratch.Path("quiet.map")});
  EXPECT_EQ(quiet.exit_status, 0);
  EXPECT_EQ(quiet.output, "");
  ProgramRun piped = RunProgram(KorvexProgram(), {"--format", "valve220", "--seal", level_path, "-"});
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_EQ(piped.output, ReadTextModeFile(scratch.Path("quiet.map")));
  const std::string tail = "model 0: 100.000%\n\ncaulk filler brushes added: 1\n";
  ASSERT_GE(piped.error_output.size(), tail.size());
  EXPECT_EQ(piped.error_output.substr(piped.error_output.size() - tail.size()), tail);
}

TEST(KorvexSeal, ClassicCannotSeal) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("crack.bsp");
  WriteFileBytes(level_path, BuildLevelFile(TwoBoxLevel({Crack::kOneLeaf})));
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
    EXPECT_NE(sealed.run.output.find("\ncaulk filler brushes added: " + std::to_string(sealed.fillers.size()) + "\n"),
              std::string::npos);
    std::printf("%s: %zu fillers beside %zu world brushes\n", level_path.c_str(), sealed.fillers.size(),
                sealed.brushes.size());
  }
}

}  // namespace
