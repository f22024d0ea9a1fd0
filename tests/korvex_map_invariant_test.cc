// korvex on a generated level of several hundred brushes over several models:
// the map must hold every brush once, in the entity of the model that owns
// it, with every side's points on the side's plane moved by the origin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/map_blocks.h"
#include "testing/random.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {

// Generates levels from seeds together with a plan of the map they must give, then runs korvex and
// compares the two. The texture name of a brush carries its number, which is how a written brush
// is traced back to its record. Generate adds entity text and plan entries in the same order, so
// the test can pair entities of the map with the plan by index. Ownership, portals and origins are
// worked out while building, not read from the program's output.
constexpr int kModels = 6;
constexpr int kBrushes = 480;
// Some portal brushes are put in this model, outside the world, so that the warning about them is
// sure to occur.
constexpr int kPortalModel = 3;
// Only one model becomes a func_door_rotating, which is why the test expects a single origin brush
// in the whole map.
constexpr int kRotatingModel = 2;
// Six significant digits on coordinates up to about 20000, and the snap.
constexpr double kTolerance = 0.15;

// Describes what one entity of the map may hold. A brush found in an entity with model -1 and no
// portal brush fails the owner check, since owners start at 0.
struct EntityPlan {
  int model;  // -1: none
  Vec3 origin;
  bool rotating;
  int portal_brush;  // for a func_areaportal entity, the brush it must get
};

struct GeneratedLevel {
  TestLevel level;
  std::vector<int> owner;  // by construction: the last model whose tree lists the brush
  std::vector<bool> portal;
  std::vector<EntityPlan> entities;
  int ownership_conflicts = 0;  // brushes listed by two non-world models
  int foreign_portals = 0;      // portal brushes of a model other than the world
};

// All random choices come from one seeded source, so a failing seed can be run again. The level
// depends on the order of the draws as well: a draw added in the middle changes everything after
// it.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  double Uniform(double low, double high) { return random_.Uniform(low, high); }
  int Below(int count) { return random_.Below(count); }

  Vec3 Normal() {
    static const Vec3 kAxes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1},
                                 {0.70710677f, 0.70710677f, 0}, {0, -0.70710677f, 0.70710677f}};
    // Four draws in ten take one of the eight fixed directions, so that axial and diagonal planes
    // are common beside the arbitrary ones.
    if (Below(10) < 4) return kAxes[Below(8)];
    double v[3];
    double length = 0;
    // Draws again while the vector is shorter than 0.1, because the division below would enlarge
    // rounding errors and fail altogether at length 0.
    do {
      for (double& c : v) c = Uniform(-1, 1);
      length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    } while (length < 0.1);
    return {static_cast<float>(v[0] / length), static_cast<float>(v[1] / length), static_cast<float>(v[2] / length)};
  }

  float Distance() {
    // A quarter of the planes lie just beside an integer, where the snap acts.
    if (Below(4) == 0) return static_cast<float>(Below(4096) - 2048 + Uniform(-0.009, 0.009));
    return static_cast<float>(Uniform(-2048, 2048));
  }

  Vec3 Origin() {
    // Gives no move, a move by whole units or a move by fractions with about equal chance. The
    // fractions also push planes off the integers they were close to.
    switch (Below(3)) {
      case 0: return {0, 0, 0};
      case 1: return {static_cast<float>(Below(1024) - 512), static_cast<float>(Below(1024) - 512),
                      static_cast<float>(Below(256))};
      default: return {static_cast<float>(Uniform(-600, 600)), static_cast<float>(Uniform(-600, 600)),
                       static_cast<float>(Uniform(-100, 100))};
    }
  }

 private:
  Random random_;
};

std::string NumberText(float value) {
  char text[32];
  // Nine significant digits are enough to read back the same float, so the program moves the
  // brushes by the origin the plan holds.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

std::string BrushName(int brush) {
  char name[32];
  std::snprintf(name, sizeof name, "gen/b%03d", brush);
  return name;
}

// A binary tree over the leaves, joined in random order; returns the root.
int32_t BuildTree(TestLevel& level, Generator& generator, const std::vector<std::vector<uint16_t>>& leaves) {
  std::vector<int32_t> references;
  for (const auto& brushes : leaves) references.push_back(LeafReference(level.AddLeaf(brushes)));
  // With no leaves at all the model still needs a root, so it gets one empty leaf.
  if (references.empty()) references.push_back(LeafReference(level.AddLeaf({})));
  // Each round takes two references out and puts their node back, so six leaves end in one root
  // after five nodes. A single leaf skips the loop and is the root itself.
  while (references.size() > 1) {
    size_t a = static_cast<size_t>(generator.Below(static_cast<int>(references.size())));
    int32_t first = references[a];
    references.erase(references.begin() + static_cast<long>(a));
    // The second draw comes after the first reference is erased, so a node cannot join a subtree
    // with itself.
    size_t b = static_cast<size_t>(generator.Below(static_cast<int>(references.size())));
    int32_t second = references[b];
    references.erase(references.begin() + static_cast<long>(b));
    references.push_back(level.AddNode(first, second));
  }
  return references[0];
}

// Works in three steps that build on each other: brushes with the models that list them, then
// trees and owners, then entity text. The portal order in the last step needs the final owners, so
// it cannot be worked out earlier.
GeneratedLevel Generate(uint32_t seed) {
  Generator generator(seed);
  GeneratedLevel out;
  TestLevel& level = out.level;

  std::vector<int> primary(kBrushes);
  std::vector<std::vector<int>> listed_by(kModels);  // brushes each model's tree lists
  for (int b = 0; b < kBrushes; ++b) {
    int roll = generator.Below(20);
    // The world gets 9 brushes in 20 and the other five models share the rest.
    primary[b] = roll < 9 ? 0 : 1 + generator.Below(kModels - 1);
    bool portal = (primary[b] == 0 || primary[b] == kPortalModel) && generator.Below(25) == 0;
    // Brushes 17, 70, 123 and so on are forced to be portals of this model, so the checks do not
    // depend on a lucky draw.
    if (b % 53 == 17) primary[b] = kPortalModel;
    if (b % 41 == 9 || b % 53 == 17) portal = true;
    out.portal.push_back(portal);

    Vec3 s_axis = generator.Normal();
    Vec3 t_axis = generator.Normal();
    float scale = static_cast<float>(generator.Uniform(0.25, 2));
    for (int i = 0; i < 3; ++i) s_axis[i] *= scale;
    int texinfo = level.AddTexInfo(BrushName(b), s_axis, static_cast<float>(generator.Below(64)), t_axis,
                                   static_cast<float>(generator.Below(64)), generator.Below(3), generator.Below(2));
    std::vector<LevelBrushSide> sides;
    int side_count = 3 + generator.Below(5);
    for (int s = 0; s < side_count; ++s) {
      sides.push_back({static_cast<uint16_t>(level.AddPlane(generator.Normal(), generator.Distance())),
                       static_cast<int16_t>(texinfo)});
    }
    level.AddBrush(sides, portal ? PORTAL_CONTENTS_BIT | generator.Below(2) : 1 + generator.Below(2));

    // Most brushes are listed by their own model; some by the world as well
    // (they move silently), some by a second non-world model before their
    // own (a conflict), and some by no model at all (they stay with the world).
    if (b % 37 == 5) continue;
    listed_by[primary[b]].push_back(b);
    if (primary[b] != 0 && b % 5 == 0) listed_by[0].push_back(b);
    if (primary[b] > 1 && b % 11 == 0) {
      // The second model is drawn from 1 to primary - 1, so it always comes before the brush's own
      // model and loses the brush to it. For model 4 that is 1, 2 or 3; model 1 has no such choice
      // and is left out.
      listed_by[1 + generator.Below(primary[b] - 1)].push_back(b);
      ++out.ownership_conflicts;
    }
    // A brush met twice within one model must be neither written twice nor reported as a conflict.
    if (b % 13 == 0) listed_by[primary[b]].push_back(b);  // a second leaf of the same model
  }

  out.owner.assign(kBrushes, 0);
  // Models are taken in rising order and each overwrites the owner, which leaves the last model
  // listing a brush as its owner. The trees are added in the same order, so a model's index is m.
  for (int m = 0; m < kModels; ++m) {
    std::vector<std::vector<uint16_t>> leaves(1 + static_cast<size_t>(generator.Below(6)));
    for (int b : listed_by[m]) {
      out.owner[b] = m;
      leaves[static_cast<size_t>(generator.Below(static_cast<int>(leaves.size())))].push_back(
          static_cast<uint16_t>(b));
    }
    level.AddModelWithRoot(BuildTree(level, generator, leaves));
  }

  // Portal brushes are collected by the brush passes: the world's first, in
  // brush order, then each model's as its entity (in model order) is written.
  std::vector<int> portal_order;
  // Sorting by owner first matters: brush 17 of model 3 comes after the portal brushes of the
  // world, even those with higher numbers.
  for (int pass = 0; pass < kModels; ++pass) {
    for (int b = 0; b < kBrushes; ++b) {
      if (out.portal[b] && out.owner[b] == pass) portal_order.push_back(b);
    }
  }
  for (int b = 0; b < kBrushes; ++b) out.foreign_portals += out.portal[b] && out.owner[b] != 0;

  std::string text = "{\n\"classname\" \"worldspawn\"\n\"message\" \"generated\"\n}\n";
  out.entities.push_back({0, {0, 0, 0}, false, -1});
  for (int m = 1; m < kModels; ++m) {
    bool rotating = m == kRotatingModel;
    Vec3 origin = generator.Origin();
    text += "{\n\"classname\" \"" + std::string(rotating ? "func_door_rotating" : "func_wall") + "\"\n";
    text += "\"model\" \"*" + std::to_string(m) + "\"\n";
    // A zero origin is normally left out of the text, but model 1 writes the key even then, so
    // both ways of saying "not moved" can occur.
    if (origin.x != 0 || origin.y != 0 || origin.z != 0 || m == 1) {
      text += "\"origin\" \"" + NumberText(origin.x) + " " + NumberText(origin.y) + " " + NumberText(origin.z) +
              "\"\n";
    }
    text += "}\n";
    out.entities.push_back({m, origin, rotating, -1});
    if (m == 3) {
      text += "{\n\"classname\" \"light\"\n\"origin\" \"10 20 30\"\n}\n";
      out.entities.push_back({-1, {0, 0, 0}, false, -1});
    }
  }
  for (size_t k = 0; k < portal_order.size(); ++k) {
    // Styles count from 1 in the order the portal brushes are collected. Another numbering would
    // bring up the mismatch warning that the test expects not to see.
    text += "{\n\"classname\" \"func_areaportal\"\n\"style\" \"" + std::to_string(k + 1) + "\"\n}\n";
    // The origin is zero even for a portal brush owned by a moved model, as these brushes must be
    // written where the level has them.
    out.entities.push_back({-1, {0, 0, 0}, false, portal_order[k]});
  }
  level.entities = text;
  return out;
}

int BrushOfName(const std::string& name) {
  // Returns -1 for a name that is not a generated one, which the test treats as a failure. For
  // "gen/b042" the five leading characters are dropped and 042 reads as 42.
  if (name.rfind("gen/b", 0) != 0) return -1;
  return std::stoi(name.substr(5));
}

int CountOf(const std::string& text, const std::string& piece) {
  int count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// Checks a written brush against the planes of its sides moved by origin, and
// that the three points run clockwise seen from the front.
void ExpectSidesOnPlanes(const MapBrush& written, const std::vector<LevelPlane>& side_planes, const Vec3& origin) {
  ASSERT_EQ(written.sides.size(), side_planes.size());
  for (size_t s = 0; s < side_planes.size(); ++s) {
    const LevelPlane& plane = side_planes[s];
    double normal[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    // Moving a plane by the origin adds the dot product of normal and origin to its distance: a
    // plane facing up at 16 with an origin of z = 24 ends at 40.
    double moved = plane.distance + normal[0] * origin.x + normal[1] * origin.y + normal[2] * origin.z;
    const auto& p = written.sides[s].points;
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(DistanceFromPlane(p[k], normal, moved), 0, kTolerance) << "side " << s << " point " << k;
    }
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) {
      a[i] = p[1][i] - p[0][i];
      b[i] = p[2][i] - p[1][i];
    }
    // Multiplies the cross product of the first two edges with the normal; the result is negative
    // when the points run clockwise. For points 16384 apart on an axial plane it is -16384 *
    // 16384, about -2.7e8, so the limit below also refuses points that lie close together or
    // nearly in line.
    double turn = (a[1] * b[2] - a[2] * b[1]) * normal[0] + (a[2] * b[0] - a[0] * b[2]) * normal[1] +
                  (a[0] * b[1] - a[1] * b[0]) * normal[2];
    EXPECT_LT(turn, -1e8) << "side " << s << " is not clockwise seen from the front";
  }
}

// Keeps the sides in table order, because the comparison pairs them with the written sides by
// index.
std::vector<LevelPlane> PlanesOfBrush(const TestLevel& level, int brush) {
  std::vector<LevelPlane> result;
  const LevelBrush& record = level.brushes[static_cast<size_t>(brush)];
  for (int s = record.first_side; s < record.first_side + record.side_count; ++s) {
    result.push_back(level.planes[level.brushsides[static_cast<size_t>(s)].plane_index]);
  }
  return result;
}

TEST(KorvexMapInvariants, EveryBrushOnceInItsOwnersEntityWithSidesOnTheirPlanes) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    GeneratedLevel generated = Generate(seed);
    // The level must hold what the checks below are about.
    int portals = 0;
    for (bool portal : generated.portal) portals += portal;
    // Without these the test could pass on a level that has no portals or conflicts to check.
    ASSERT_GE(portals, 3);
    ASSERT_GE(generated.foreign_portals, 1);
    ASSERT_GE(generated.ownership_conflicts, 1);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("level.bsp"), BuildLevelFile(generated.level));
    ProgramRun run = RunProgram(KorvexProgram(), {scratch.Path("level.bsp"), scratch.Path("out.map")});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(CountOf(run.output, "Warning: odd, brush "), generated.ownership_conflicts);
    EXPECT_EQ(CountOf(run.output, "Warning: areaportal brush not in worldspawn\n"), generated.foreign_portals);
    EXPECT_EQ(CountOf(run.output, "model 0: 100.000%\n"), 1);
    EXPECT_EQ(CountOf(run.output, "Warning: areaportal style/number mismatch"), 0);

    std::vector<MapEntity> map = ParseMapText(ReadTextModeFile(scratch.Path("out.map")));
    // Has to hold before the loop, which uses the same index for the map and the plan.
    ASSERT_EQ(map.size(), generated.entities.size());
    std::vector<int> times_written(kBrushes, 0);
    int origin_brushes = 0;
    for (size_t e = 0; e < map.size(); ++e) {
      SCOPED_TRACE(testing::Message() << "entity " << e);
      const EntityPlan& plan = generated.entities[e];
      // Starts anew for each entity, as brush numbers must rise only within one entity.
      int previous = -1;
      for (const MapBrush& brush : map[e].brushes) {
        ASSERT_FALSE(brush.sides.empty());
        // The origin brush has no record in the level, so it is compared with a cube of 16 units
        // each way around the entity's origin and skips the owner checks.
        if (brush.sides[0].texture == "e1u1/origin") {
          EXPECT_TRUE(plan.rotating);
          ++origin_brushes;
          std::vector<LevelPlane> cube = {{{1, 0, 0}, 16, 0}, {{-1, 0, 0}, 16, 0}, {{0, 1, 0}, 16, 0},
                                          {{0, -1, 0}, 16, 0}, {{0, 0, 1}, 16, 0}, {{0, 0, -1}, 16, 0}};
          ExpectSidesOnPlanes(brush, cube, plan.origin);
          continue;
        }
        int b = BrushOfName(brush.sides[0].texture);
        ASSERT_GE(b, 0) << brush.sides[0].texture;
        for (const MapSide& side : brush.sides) EXPECT_EQ(side.texture, brush.sides[0].texture);
        // Brushes in portal entities are not counted in times_written. They are covered by their
        // number here and by the entity holding exactly one brush.
        if (plan.portal_brush >= 0) {
          EXPECT_EQ(b, plan.portal_brush);
        } else {
          EXPECT_FALSE(generated.portal[b]) << "portal brush " << b << " outside a portal entity";
          EXPECT_EQ(generated.owner[b], plan.model) << "brush " << b;
          EXPECT_GT(b, previous) << "brushes out of table order";
          previous = b;
          ++times_written[b];
        }
        ExpectSidesOnPlanes(brush, PlanesOfBrush(generated.level, b), plan.origin);
      }
      if (plan.portal_brush >= 0) {
        EXPECT_EQ(map[e].brushes.size(), 1u);
      }
    }
    EXPECT_EQ(origin_brushes, 1);
    for (int b = 0; b < kBrushes; ++b) {
      // A portal brush must be absent from the ordinary entities, while any other brush is written
      // once, including those no model lists.
      EXPECT_EQ(times_written[b], generated.portal[b] ? 0 : 1) << "brush " << b;
    }
  }
}

}  // namespace
