// korvex on the real levels made by other people: each decompiles, and its
// map holds each entity's brushes in the order the writing rules give, with
// every side's points on the side's plane moved by the entity's origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entities/entity_table.h"
#include "korvex/brush_model.h"
#include "korvex/korvex_run.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "testing/captured_output.h"
#include "testing/level_builder.h"
#include "testing/map_text.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {

constexpr double kTolerance = 0.1;
constexpr int32_t kOriginBrush = -1;

struct ExpectedEntity {
  Vec3 origin = {0, 0, 0};
  std::vector<int32_t> brushes;  // kOriginBrush for the generated cube
  size_t pairs = 0;
};

// What each entity block must hold, worked out from the loaded tables.
std::vector<ExpectedEntity> ExpectedEntities() {
  std::vector<ExpectedEntity> expected;
  std::vector<int32_t> portal_brushes;
  size_t portals_used = 0;
  for (int32_t e = 0; e < num_entities; ++e) {
    const Entity& entity = entity_table[e];
    ExpectedEntity result;
    const char* model = GetEntityValue(entity, "model");
    const char* classname = GetEntityValue(entity, "classname");
    bool star = e != 0 && model[0] == '*';
    int32_t m = e == 0 ? 0 : star ? static_cast<int32_t>(std::strtol(model + 1, nullptr, 10)) : -1;
    if (star && GetEntityValue(entity, "origin")[0] != '\0') {
      std::sscanf(GetEntityValue(entity, "origin"), "%f %f %f", &result.origin.x, &result.origin.y,
                  &result.origin.z);
    }
    bool area_portal = e != 0 && std::strcmp(classname, "func_areaportal") == 0;
    for (const EntityPair* pair = entity.pairs; pair != nullptr; pair = pair->next_pair) {
      bool dropped = (m != -1 && (std::strcmp(pair->key_text, "model") == 0 ||
                                  std::strcmp(pair->key_text, "origin") == 0)) ||
                     (area_portal && std::strcmp(pair->key_text, "style") == 0);
      result.pairs += !dropped;
    }
    if (m != -1) {
      for (int32_t b = 0; b < num_brushes; ++b) {
        if (brush_model[b] != m) continue;
        if (brushes[b].contents & 0x8000) {
          portal_brushes.push_back(b);
        } else {
          result.brushes.push_back(b);
        }
      }
    }
    if (area_portal && portals_used++ < portal_brushes.size()) result.brushes.push_back(portal_brushes[portals_used - 1]);
    if (star && std::strstr(classname, "rotating") != nullptr) result.brushes.push_back(kOriginBrush);
    expected.push_back(result);
  }
  return expected;
}

// What the run checked, for the report at its end.
struct CheckTotals {
  long sides = 0;
  double largest_deviation = 0;
};
CheckTotals totals;

void ExpectOnPlane(const MapSide& side, const LevelPlane& plane, const Vec3& origin) {
  ++totals.sides;
  double normal[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
  double moved = plane.distance + normal[0] * origin.x + normal[1] * origin.y + normal[2] * origin.z;
  for (const auto& point : side.points) {
    for (double c : point) EXPECT_TRUE(std::isfinite(c));
    double deviation = std::fabs(DistanceFromPlane(point, normal, moved));
    totals.largest_deviation = std::max(totals.largest_deviation, deviation);
    EXPECT_NEAR(deviation, 0, kTolerance);
  }
  EXPECT_EQ(side.texture_fields.find("nan"), std::string::npos) << side.texture_fields;
  EXPECT_EQ(side.texture_fields.find("inf"), std::string::npos) << side.texture_fields;
}

TEST(KorvexRealLevels, DecompileWithEveryBrushInPlaceAndOnItsPlanes) {
  const std::vector<std::string> level_paths = RealLevelPaths();
  if (level_paths.empty()) GTEST_SKIP() << "no real levels in '" << RealLevelsDir() << "'";
  const LevelPlane cube[6] = {{{1, 0, 0}, 16, 0},  {{-1, 0, 0}, 16, 0}, {{0, 1, 0}, 16, 0},
                              {{0, -1, 0}, 16, 0}, {{0, 0, 1}, 16, 0},  {{0, 0, -1}, 16, 0}};
  for (const std::string& level_path : level_paths) {
    SCOPED_TRACE(level_path);
    ScratchDir scratch;
    ProgramRun run = RunProgram(KorvexProgram(), {level_path, scratch.Path("out.map")});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    std::vector<MapEntity> map = ParseMapText(ReadTextModeFile(scratch.Path("out.map")));

    ResetKorvexRun();
    LoadBSPFile(level_path.c_str());
    ParseEntityLump();
    StdoutOf(SetBrushModel);
    std::vector<ExpectedEntity> expected = ExpectedEntities();

    ASSERT_EQ(map.size(), expected.size());
    for (size_t e = 0; e < map.size(); ++e) {
      SCOPED_TRACE(testing::Message() << "entity " << e);
      EXPECT_EQ(map[e].pairs.size(), expected[e].pairs);
      ASSERT_EQ(map[e].brushes.size(), expected[e].brushes.size());
      for (size_t k = 0; k < map[e].brushes.size(); ++k) {
        const MapBrush& written = map[e].brushes[k];
        int32_t b = expected[e].brushes[k];
        if (b == kOriginBrush) {
          ASSERT_EQ(written.sides.size(), 6u);
          for (int s = 0; s < 6; ++s) ExpectOnPlane(written.sides[s], cube[s], expected[e].origin);
          continue;
        }
        ASSERT_EQ(written.sides.size(), static_cast<size_t>(std::max(brushes[b].side_count, 0))) << "brush " << b;
        for (size_t s = 0; s < written.sides.size(); ++s) {
          const LevelBrushSide& side = brushsides[brushes[b].first_side + static_cast<int32_t>(s)];
          ExpectOnPlane(written.sides[s], planes[side.plane_index], expected[e].origin);
        }
      }
    }
  }
  std::printf("checked %zu real levels, %ld sides; largest distance of a point from its plane: %g\n",
              level_paths.size(), totals.sides, totals.largest_deviation);
  RecordProperty("sides_checked", std::to_string(totals.sides));
}

}  // namespace
