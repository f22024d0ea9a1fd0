// korvex on the real levels made by other people. Only properties that need
// no second copy of the writer's rules are checked here: every level
// decompiles, each entity's pairs come from its own text, each brush is
// written once, inside the entity whose model owns it (an area-portal brush
// inside a func_areaportal entity), with every side's points on the side's
// plane moved by that entity's origin, and any other brush is the generated
// origin cube. The exact rules are the small fixtures' business.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/process_state.h"
#include "entities/entity_table.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "testing/brush_ownership.h"
#include "testing/captured_output.h"
#include "testing/file_bytes.h"
#include "testing/map_blocks.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {

// Six significant digits on coordinates of a few thousand units, and the snap.
constexpr double kTolerance = 0.1;
constexpr int32_t kNoModel = -1;
// A model's stored bounds come from the faces the compiler kept, which can
// stop a fraction short of a brush side; a unit covers that.
constexpr double kBoundsTolerance = 1.0;

// What the run checked, for the report at its end.
struct CheckTotals {
  long sides = 0;
  double largest_deviation = 0;
};
CheckTotals totals;

// The model an entity names: the world is model 0, any other entity the
// number after a "*" in its "model" value, and only such an entity is moved
// by its "origin".
struct EntityFacts {
  int32_t model = kNoModel;
  double origin[3] = {0, 0, 0};
  bool area_portal = false;
};

EntityFacts FactsOf(int32_t e) {
  const Entity& entity = entity_table[e];
  EntityFacts facts;
  facts.area_portal = e != 0 && std::strcmp(GetEntityValue(entity, "classname"), "func_areaportal") == 0;
  const char* model = GetEntityValue(entity, "model");
  if (e == 0) {
    facts.model = 0;
  } else if (model[0] == '*') {
    facts.model = static_cast<int32_t>(std::strtol(model + 1, nullptr, 10));
    float x = 0, y = 0, z = 0;
    std::sscanf(GetEntityValue(entity, "origin"), "%f %f %f", &x, &y, &z);
    facts.origin[0] = x;
    facts.origin[1] = y;
    facts.origin[2] = z;
  }
  return facts;
}

bool SideOnPlane(const MapSide& side, const LevelPlane& plane, const double origin[3]) {
  double normal[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
  double moved = plane.distance + normal[0] * origin[0] + normal[1] * origin[1] + normal[2] * origin[2];
  for (const auto& point : side.points) {
    double deviation = std::fabs(DistanceFromPlane(point, normal, moved));
    if (!(deviation <= kTolerance)) return false;
  }
  return true;
}

bool BrushOnPlanes(const MapBrush& written, int32_t b, const double origin[3]) {
  if (written.sides.size() != static_cast<size_t>(std::max(brushes[b].side_count, 0))) return false;
  for (size_t s = 0; s < written.sides.size(); ++s) {
    const LevelBrushSide& side = brushsides[brushes[b].first_side + static_cast<int32_t>(s)];
    if (!SideOnPlane(written.sides[s], planes[side.plane_index], origin)) return false;
  }
  return true;
}

bool IsOriginCube(const MapBrush& written, const double origin[3]) {
  const LevelPlane cube[6] = {{{1, 0, 0}, 16, 0},  {{-1, 0, 0}, 16, 0}, {{0, 1, 0}, 16, 0},
                              {{0, -1, 0}, 16, 0}, {{0, 0, 1}, 16, 0},  {{0, 0, -1}, 16, 0}};
  if (written.sides.size() != 6) return false;
  for (int s = 0; s < 6; ++s) {
    if (!SideOnPlane(written.sides[s], cube[s], origin)) return false;
  }
  return true;
}

void CountSides(const MapBrush& written, const double origin[3], const LevelPlane* level_planes[]) {
  for (size_t s = 0; s < written.sides.size(); ++s) {
    ++totals.sides;
    const LevelPlane& plane = *level_planes[s];
    double normal[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    double moved = plane.distance + normal[0] * origin[0] + normal[1] * origin[1] + normal[2] * origin[2];
    for (const auto& point : written.sides[s].points) {
      for (double c : point) EXPECT_TRUE(std::isfinite(c));
      totals.largest_deviation = std::max(totals.largest_deviation, std::fabs(DistanceFromPlane(point, normal, moved)));
    }
    EXPECT_EQ(written.sides[s].texture_fields.find("nan"), std::string::npos) << written.sides[s].texture_fields;
    EXPECT_EQ(written.sides[s].texture_fields.find("inf"), std::string::npos) << written.sides[s].texture_fields;
  }
}

// The brushes one kind of block may hold, in brush-table order, and where
// the last match was: the writer goes through them in order, so the search
// starts there and wraps round.
struct Candidates {
  std::vector<int32_t> brushes;
  size_t cursor = 0;
};

bool IsPortalBrush(int32_t b) { return (brushes[b].contents & PORTAL_CONTENTS_BIT) != 0; }

int32_t TakeMatch(Candidates& candidates, std::vector<bool>& written, const MapBrush& block, const double origin[3]) {
  size_t count = candidates.brushes.size();
  for (size_t attempt = 0; attempt < count; ++attempt) {
    size_t index = (candidates.cursor + attempt) % count;
    int32_t b = candidates.brushes[index];
    if (written[b] || !BrushOnPlanes(block, b, origin)) continue;
    written[b] = true;
    candidates.cursor = index + 1;
    return b;
  }
  return -1;
}

bool PairInEntity(const std::pair<std::string, std::string>& pair, const Entity& entity) {
  for (const EntityPair* p = entity.pairs; p != nullptr; p = p->next_pair) {
    if (pair.first == p->key_text && pair.second == p->value_text) return true;
  }
  return false;
}

// owner: each brush's model, by the test's own walk of the level file.
void CheckMap(const std::vector<MapEntity>& map, const std::vector<int32_t>& owner) {
  ASSERT_EQ(map.size(), static_cast<size_t>(num_entities)) << "one block per entity";
  std::vector<Candidates> owned(static_cast<size_t>(std::max(num_models, 1)));
  Candidates portals;
  for (int32_t b = 0; b < num_brushes; ++b) {
    if (IsPortalBrush(b)) {
      portals.brushes.push_back(b);
    } else if (owner[b] >= 0 && owner[b] < static_cast<int32_t>(owned.size())) {
      owned[owner[b]].brushes.push_back(b);
    }
  }
  std::vector<bool> written(static_cast<size_t>(num_brushes), false);
  std::vector<bool> model_named(owned.size(), false);
  for (int32_t e = 0; e < num_entities; ++e) {
    SCOPED_TRACE(testing::Message() << "entity " << e);
    EntityFacts facts = FactsOf(e);
    for (const auto& pair : map[e].pairs) EXPECT_TRUE(PairInEntity(pair, entity_table[e])) << pair.first;
    bool owns = facts.model >= 0 && facts.model < static_cast<int32_t>(owned.size());
    if (owns) model_named[facts.model] = true;
    for (size_t k = 0; k < map[e].brushes.size(); ++k) {
      const MapBrush& block = map[e].brushes[k];
      int32_t b = owns ? TakeMatch(owned[facts.model], written, block, facts.origin) : -1;
      if (b < 0 && facts.area_portal) b = TakeMatch(portals, written, block, facts.origin);
      if (b >= 0) {
        std::vector<const LevelPlane*> level_planes;
        for (int32_t s = 0; s < brushes[b].side_count; ++s) {
          level_planes.push_back(&planes[brushsides[brushes[b].first_side + s].plane_index]);
        }
        CountSides(block, facts.origin, level_planes.data());
        continue;
      }
      EXPECT_TRUE(IsOriginCube(block, facts.origin))
          << "brush block " << k << " is none of the brushes this entity may hold, nor the origin cube";
    }
  }
  for (size_t m = 0; m < owned.size(); ++m) {
    if (!model_named[m]) continue;
    for (int32_t b : owned[m].brushes) EXPECT_TRUE(written[b]) << "brush " << b << " of model " << m << " is missing";
  }
}

TEST(KorvexRealLevels, EachBrushOnceInItsOwnerWithItsPointsOnItsPlanes) {
  const std::vector<std::string> level_paths = RealLevelPaths();
  if (level_paths.empty()) GTEST_SKIP() << "no real levels in '" << RealLevelsDir() << "'";
  for (const std::string& level_path : level_paths) {
    SCOPED_TRACE(level_path);
    ScratchDir scratch;
    ProgramRun run = RunProgram(KorvexProgram(), {level_path, scratch.Path("out.map")});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    std::vector<MapEntity> map = ParseMapText(ReadTextModeFile(scratch.Path("out.map")));

    ResetProcessState();
    LoadBSPFile(level_path.c_str());
    StdoutOf([] { ParseEntityLump(); });
    std::vector<uint8_t> level_file = ReadFileBytes(level_path);
    LevelFileOwnership ownership = OwnershipOfLevelFile(level_file);
    EXPECT_EQ(ownership.faults, std::vector<std::string>{});
    EXPECT_EQ(BrushesOutsideTheirModel(level_file, ownership, kBoundsTolerance), std::vector<std::string>{});
    ASSERT_EQ(ownership.owner.size(), static_cast<size_t>(num_brushes));
    CheckMap(map, ownership.owner);
  }
  std::printf("checked %zu real levels, %ld sides; largest distance of a point from its plane: %g\n",
              level_paths.size(), totals.sides, totals.largest_deviation);
  RecordProperty("sides_checked", std::to_string(totals.sides));
}

}  // namespace
