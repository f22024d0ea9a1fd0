#include "tests/map_dialect_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "entities/entity_table.h"
#include "korvex/korvex_run.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "testing/brush_ownership.h"
#include "testing/captured_output.h"
#include "testing/file_bytes.h"

namespace {

constexpr int32_t kOriginBrush = -1;
constexpr int32_t kPortalBit = 0x8000;
constexpr int32_t kOriginContents = 16777216;
constexpr double kRowTolerance = 1e-6;
// A model's stored bounds come from the faces the compiler kept, which can
// stop a fraction short of a brush side; a unit covers that.
constexpr double kBoundsTolerance = 1.0;

struct ExpectedBrush {
  int32_t brush;  // kOriginBrush for the generated cube
  int32_t contents;
};

struct ExpectedEntity {
  Vec3 origin = {0, 0, 0};
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<ExpectedBrush> brushes;
};

// What each entity block must hold, by the writing rules, from the loaded
// tables and the owners that the test's own walk of the level file found.
std::vector<ExpectedEntity> ExpectedEntities(MapDialect dialect, const std::vector<int32_t>& owner) {
  std::vector<ExpectedEntity> expected;
  std::vector<int32_t> portal_brushes;
  // A model's brushes go to the first entity that names it; the world names 0.
  std::vector<bool> claimed(static_cast<size_t>(std::max(num_models, 1)), false);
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
    bool world_version = e == 0 && dialect != MapDialect::kClassic;
    if (world_version && dialect == MapDialect::kValve220) result.pairs.emplace_back("mapversion", "220");
    for (const EntityPair* pair = entity.pairs; pair != nullptr; pair = pair->next_pair) {
      std::string key = pair->key_text;
      bool dropped = (m != -1 && (key == "model" || key == "origin")) || (area_portal && key == "style") ||
                     (world_version && key == "mapversion");
      if (!dropped) result.pairs.emplace_back(key, pair->value_text);
    }
    bool claimable = m == 0 || (m > 0 && m < num_models);
    bool later_claim = claimable && claimed[static_cast<size_t>(m)];
    if (claimable) claimed[static_cast<size_t>(m)] = true;
    if (m != -1 && !later_claim) {
      for (int32_t b = 0; b < num_brushes; ++b) {
        if (owner[static_cast<size_t>(b)] != m) continue;
        if (brushes[b].contents & kPortalBit) {
          portal_brushes.push_back(b);
        } else {
          result.brushes.push_back({b, brushes[b].contents});
        }
      }
    }
    if (area_portal && portals_used++ < portal_brushes.size()) {
      int32_t b = portal_brushes[portals_used - 1];
      result.brushes.push_back({b, brushes[b].contents & ~kPortalBit});
    }
    if (star && std::strstr(classname, "rotating") != nullptr) result.brushes.push_back({kOriginBrush, kOriginContents});
    expected.push_back(result);
  }
  return expected;
}

// The count in korvex's last warning, 0 without one.
long WarnedSides(const std::string& output) {
  const char kWarning[] = "Warning: the standard format cannot hold the texture projection of ";
  size_t at = output.find(kWarning);
  if (at == std::string::npos) return 0;
  return std::strtol(output.c_str() + at + sizeof kWarning - 1, nullptr, 10);
}

bool HasDirection(const Vec3& row) {
  return std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z) &&
         (row.x != 0 || row.y != 0 || row.z != 0);
}

class SideChecker {
 public:
  SideChecker(MapDialect dialect, DialectCheckTotals& totals) : dialect_(dialect), totals_(totals) {}

  void Check(const ReadSide& side, const LevelPlane& plane, const Vec3& origin, const LevelTexInfo* projection,
             int32_t contents) {
    ++totals_.sides;
    CheckPlane(side, plane, origin);
    bool origin_brush = projection == nullptr;
    std::string name = origin_brush ? "e1u1/origin"
                                    : std::string(projection->texture_name,
                                                  strnlen(projection->texture_name, sizeof projection->texture_name));
    EXPECT_EQ(side.texture, name);
    int32_t flags = origin_brush ? 0 : projection->surface_flags;
    int32_t value = origin_brush ? 0 : projection->surface_value;
    // Classic writes the generated origin brush in the short form.
    bool long_form = origin_brush ? dialect_ != MapDialect::kClassic : contents != 1 || flags != 0 || value != 0;
    EXPECT_EQ(side.long_form, long_form) << name;
    if (side.long_form && long_form) {
      EXPECT_EQ(side.contents, contents);
      EXPECT_EQ(side.flags, flags);
      EXPECT_EQ(side.value, value);
    }
    if (dialect_ == MapDialect::kClassic) return;
    // The origin brush's texture fields are written for the map's own
    // coordinates; only the level's projections move with the brush.
    CheckProjection(side, plane, origin_brush ? Vec3{0, 0, 0} : origin, projection);
  }

 private:
  void CheckPlane(const ReadSide& side, const LevelPlane& plane, const Vec3& origin) {
    // The exact dialects write the unit-normal plane n . p = distance moved
    // along n. Classic's square is built with the normal as stored, which
    // gives that plane only for a normal of unit length (a level's normals
    // are unit to float precision); the generated levels' other normals are
    // checked in the exact dialects alone.
    long double n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    long double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (dialect_ == MapDialect::kClassic && std::fabs(length - 1) > 1e-6) return;
    if (length == 0) return;  // no plane at all: nothing for the points to lie on
    long double moved = plane.distance;
    for (int i = 0; i < 3; ++i) {
      n[i] /= length;
      moved += static_cast<long double>(origin[i]) * n[i];
    }
    bool exact = dialect_ != MapDialect::kClassic;
    double normal_tolerance = exact ? 1e-9 : 0.02;
    double distance_tolerance = exact ? 1e-6 : 0.02;
    for (int i = 0; i < 3; ++i) {
      double deviation = std::fabs(side.normal[i] - static_cast<double>(n[i]));
      totals_.worst_normal = std::max(totals_.worst_normal, deviation);
      EXPECT_LE(deviation, normal_tolerance) << "normal component " << i;
    }
    double deviation = std::fabs(side.distance - static_cast<double>(moved));
    totals_.worst_distance = std::max(totals_.worst_distance, deviation);
    EXPECT_LE(deviation, distance_tolerance) << "distance";
  }

  // What a compiler's rows must be: the stored rows, or for an origin brush
  // or a row without a direction (valve220), the base axis at scale 1.
  // valve220 must give every side within 1e-6 of a row's length and of the
  // offset's size. standard holds a side when its rows come back within
  // 1e-4 of their length, its offsets within 1e-4 of a texel, and the s
  // row's angle lies within 0.001 degrees of a whole one; it must count
  // every other side.
  void CheckProjection(const ReadSide& side, const LevelPlane& plane, const Vec3& origin,
                       const LevelTexInfo* projection) {
    double bases[2][3];
    double unit_normal[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
    BaseAxesForNormal(unit_normal, bases[0], bases[1]);
    bool standard = dialect_ == MapDialect::kStandard;
    double row_worst = 0;
    double offset_worst = 0;
    // A row without a direction, or an offset that is no number, has no
    // standard fields; valve220 writes the base axis and offset 0 for them.
    bool standard_can_hold = true;
    for (int r = 0; r < 2; ++r) {
      Vec3 stored_row = {0, 0, 0};
      double stored_offset = 0;
      if (projection != nullptr) {
        stored_row = r == 0 ? projection->s_axis : projection->t_axis;
        stored_offset = r == 0 ? projection->s_offset : projection->t_offset;
      }
      double row[3];
      bool has_direction = HasDirection(stored_row);
      if (projection != nullptr && (!has_direction || !std::isfinite(stored_offset))) standard_can_hold = false;
      for (int i = 0; i < 3; ++i) row[i] = has_direction ? stored_row[i] : bases[r][i];
      if (!std::isfinite(stored_offset)) stored_offset = 0;
      double length = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
      double moved_by = 0;
      for (int i = 0; i < 3; ++i) {
        row_worst = std::max(row_worst, std::fabs(side.rows[r][i] - row[i]) / length);
        moved_by += static_cast<double>(origin[i]) * side.rows[r][i];
      }
      double offset_scale = standard ? 1.0 : std::max({1.0, std::fabs(stored_offset), std::fabs(moved_by)});
      offset_worst = std::max(offset_worst, std::fabs(side.offsets[r] + moved_by - stored_offset) / offset_scale);
    }
    if (standard && projection != nullptr && !WholeDegreeAngle(side, projection->s_axis)) standard_can_hold = false;
    double tolerance = standard ? 1e-4 : kRowTolerance;
    bool held = (standard_can_hold || !standard) && row_worst <= tolerance && offset_worst <= tolerance;
    if (!held) {
      ++totals_.not_held;
      EXPECT_TRUE(standard) << "a valve220 side misses its projection: rows by " << row_worst << ", offsets by "
                            << offset_worst;
      EXPECT_NE(projection, nullptr) << "an origin brush side misses its projection";
    } else {
      totals_.worst_row = std::max({totals_.worst_row, row_worst, offset_worst});
    }
  }

  // The s row's angle in the plane of the compiler's base axes (those of the
  // plane it rebuilt from the points), within 0.001 degrees of a whole one.
  static bool WholeDegreeAngle(const ReadSide& side, const Vec3& s_row) {
    double bases[2][3];
    BaseAxesForNormal(side.normal, bases[0], bases[1]);
    int sv = bases[0][0] != 0 ? 0 : bases[0][1] != 0 ? 1 : 2;
    int tv = bases[1][0] != 0 ? 0 : bases[1][1] != 0 ? 1 : 2;
    double degrees = std::atan2(static_cast<double>(s_row[tv]), static_cast<double>(s_row[sv])) * 180 / 3.141592653589793;
    return std::fabs(degrees - std::round(degrees)) <= 0.001;
  }

  MapDialect dialect_;
  DialectCheckTotals& totals_;
};

}  // namespace

DialectCheckTotals CheckMapAgainstLevel(const std::string& level_path, const std::string& map_text,
                                        MapDialect dialect, const std::string& korvex_output) {
  DialectCheckTotals totals;
  std::vector<ReadEntity> map;
  try {
    map = ReadMap(map_text, dialect);
  } catch (const std::runtime_error& error) {
    ADD_FAILURE() << "the map does not read: " << error.what();
    return totals;
  }
  ResetKorvexRun();
  LoadBSPFile(level_path.c_str(), AfterLastLump::kSkip);
  StdoutOf(ParseEntityLump);
  std::vector<uint8_t> level_file = ReadFileBytes(level_path);
  LevelFileOwnership ownership = OwnershipOfLevelFile(level_file);
  EXPECT_EQ(ownership.faults, std::vector<std::string>{});
  EXPECT_EQ(BrushesOutsideTheirModel(level_file, ownership, kBoundsTolerance), std::vector<std::string>{});
  EXPECT_EQ(ownership.owner.size(), static_cast<size_t>(num_brushes));
  ownership.owner.resize(static_cast<size_t>(num_brushes), 0);
  std::vector<ExpectedEntity> expected = ExpectedEntities(dialect, ownership.owner);

  const LevelPlane cube[6] = {{{1, 0, 0}, 16, 0},  {{-1, 0, 0}, 16, 0}, {{0, 1, 0}, 16, 0},
                              {{0, -1, 0}, 16, 0}, {{0, 0, 1}, 16, 0},  {{0, 0, -1}, 16, 0}};
  SideChecker checker(dialect, totals);
  EXPECT_EQ(map.size(), expected.size());
  for (size_t e = 0; e < std::min(map.size(), expected.size()); ++e) {
    SCOPED_TRACE(testing::Message() << "entity " << e);
    EXPECT_EQ(map[e].pairs, expected[e].pairs);
    EXPECT_EQ(map[e].brushes.size(), expected[e].brushes.size());
    for (size_t k = 0; k < std::min(map[e].brushes.size(), expected[e].brushes.size()); ++k) {
      const ReadBrush& written = map[e].brushes[k];
      const ExpectedBrush& brush = expected[e].brushes[k];
      SCOPED_TRACE(testing::Message() << "brush " << brush.brush);
      if (brush.brush == kOriginBrush) {
        EXPECT_EQ(written.sides.size(), 6u);
        for (size_t s = 0; s < std::min<size_t>(written.sides.size(), 6); ++s) {
          checker.Check(written.sides[s], cube[s], expected[e].origin, nullptr, brush.contents);
        }
        continue;
      }
      const LevelBrush& record = brushes[brush.brush];
      size_t side_count = static_cast<size_t>(std::max(record.side_count, 0));
      EXPECT_EQ(written.sides.size(), side_count);
      for (size_t s = 0; s < std::min(written.sides.size(), side_count); ++s) {
        SCOPED_TRACE(testing::Message() << "side " << s);
        const LevelBrushSide& side = brushsides[record.first_side + static_cast<int32_t>(s)];
        const LevelTexInfo& projection = texinfo[side.texinfo == -1 ? 0 : side.texinfo];
        checker.Check(written.sides[s], planes[side.plane_index], expected[e].origin, &projection, brush.contents);
      }
    }
  }
  EXPECT_EQ(WarnedSides(korvex_output), dialect == MapDialect::kStandard ? totals.not_held : 0);
  return totals;
}
