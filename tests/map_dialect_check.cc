#include "tests/map_dialect_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/process_state.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "testing/brush_ownership.h"
#include "testing/brush_polytope.h"
#include "testing/entity_text.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"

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

constexpr int kEntitiesLump = 0;

// What each entity block must hold, by the writing rules, from the level's
// entity text as the tests' own reader reads it, the loaded brush records and
// the owners that the test's own walk of the level file found.
std::vector<ExpectedEntity> ExpectedEntities(MapForm form, const std::vector<TextEntity>& entities,
                                             const std::vector<int32_t>& owner) {
  std::vector<ExpectedEntity> expected;
  std::vector<int32_t> portal_brushes;
  // A model's brushes go to the first entity that names it; the world names 0.
  std::vector<bool> claimed(static_cast<size_t>(std::max(num_models, 1)), false);
  size_t portals_used = 0;
  for (size_t e = 0; e < entities.size(); ++e) {
    const TextEntity& entity = entities[e];
    ExpectedEntity result;
    std::string model = entity.Value("model");
    std::string classname = entity.Value("classname");
    bool star = e != 0 && model.rfind('*', 0) == 0;
    int32_t m = e == 0 ? 0 : star ? static_cast<int32_t>(std::strtol(model.c_str() + 1, nullptr, 10)) : -1;
    if (star && !entity.Value("origin").empty()) {
      std::sscanf(entity.Value("origin").c_str(), "%f %f %f", &result.origin.x, &result.origin.y, &result.origin.z);
    }
    bool area_portal = e != 0 && classname == "func_areaportal";
    bool world_version = e == 0 && form != MapForm::kClassic;
    if (world_version && form == MapForm::kValve220) result.pairs.emplace_back("mapversion", "220");
    // The map gives an entity's pairs in the reverse of the text's order.
    for (auto pair = entity.pairs.rbegin(); pair != entity.pairs.rend(); ++pair) {
      const std::string& key = pair->first;
      bool dropped = (m != -1 && (key == "model" || key == "origin")) || (area_portal && key == "style") ||
                     (world_version && key == "mapversion");
      if (!dropped) result.pairs.push_back(*pair);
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
    if (star && classname.find("rotating") != std::string::npos) result.brushes.push_back({kOriginBrush, kOriginContents});
    expected.push_back(result);
  }
  return expected;
}

// The count in korvex's warning of the sides a dialect could not hold, 0
// without one; a warning must name the dialect the map was written in.
long WarnedSides(const std::string& output, const std::string& dialect_name) {
  const char kWarning[] = " format cannot hold the texture projection of ";
  size_t at = output.find(kWarning);
  if (at == std::string::npos) return 0;
  std::string named = "Warning: the " + dialect_name;
  EXPECT_TRUE(at >= named.size() && output.compare(at - named.size(), named.size(), named) == 0)
      << output.substr(at >= 40 ? at - 40 : 0, 40 + sizeof kWarning);
  return std::strtol(output.c_str() + at + sizeof kWarning - 1, nullptr, 10);
}

bool HasDirection(const Vec3& row) {
  return std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z) &&
         (row.x != 0 || row.y != 0 || row.z != 0);
}

class SideChecker {
 public:
  SideChecker(MapForm form, DialectCheckTotals& totals) : form_(form), totals_(totals) {}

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
    bool long_form = origin_brush ? form_ != MapForm::kClassic : contents != 1 || flags != 0 || value != 0;
    EXPECT_EQ(side.long_form, long_form) << name;
    if (side.long_form && long_form) {
      EXPECT_EQ(side.contents, contents);
      EXPECT_EQ(side.flags, flags);
      EXPECT_EQ(side.value, value);
    }
    if (form_ == MapForm::kClassic) return;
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
    if (form_ == MapForm::kClassic && std::fabs(length - 1) > 1e-6) return;
    if (length == 0) return;  // no plane at all: nothing for the points to lie on
    long double moved = plane.distance;
    for (int i = 0; i < 3; ++i) {
      n[i] /= length;
      moved += static_cast<long double>(origin[i]) * n[i];
    }
    bool exact = form_ != MapForm::kClassic;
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
    bool standard = form_ == MapForm::kStandard;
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

  MapForm form_;
  DialectCheckTotals& totals_;
};


// The rule by which the standard and valve220 maps leave brush sides out,
// restated for the check with a margin on every bound, so that only a side
// clearly inside or outside the rule decides.
constexpr double kTwinNormal = 1e-4;
constexpr double kTwinDistance = 0.01;
constexpr double kNoAreaWidth = 0.001;
constexpr double kAllowedGrowth = 0.01;
constexpr double kDrawnReach = 0.1;
constexpr double kDrawnArea = 0.01;
constexpr double kMargin = 0.9;
constexpr size_t kFewestSides = 4;
constexpr int32_t kMostSelectedSides = 64;

HalfSpace UnitHalfSpace(const LevelPlane& plane, const Vec3& origin) {
  long double n[3] = {plane.normal.x, plane.normal.y, plane.normal.z};
  long double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  long double moved = plane.distance;
  for (int i = 0; i < 3; ++i) {
    n[i] /= length;
    moved += static_cast<long double>(origin[i]) * n[i];
  }
  return {{static_cast<double>(n[0]), static_cast<double>(n[1]), static_cast<double>(n[2])},
          static_cast<double>(moved)};
}

bool IsUsablePlane(const LevelPlane& plane) {
  double length = std::sqrt(double{plane.normal.x} * plane.normal.x + double{plane.normal.y} * plane.normal.y +
                            double{plane.normal.z} * plane.normal.z);
  return std::fabs(length - 1) < 1e-3 && std::isfinite(plane.distance);
}

bool SamePlane(const ReadSide& side, const HalfSpace& plane) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(side.normal[i] - plane.normal[i]) <= 1e-9)) return false;
  }
  return std::fabs(side.distance - plane.distance) <= 1e-6;
}

// The area of the part of a face that lies behind every plane of brush but
// skip, each moved out by reach. Computed apart from the decompiler's
// clipping: the corners are projected along the axis of the face normal's
// largest component, onto its plane, and the clipping and the area are
// worked out in the two coordinates left.
double ClippedFaceArea(const std::vector<Point>& corners, const HalfSpace& face_plane,
                       const std::vector<HalfSpace>& brush, size_t skip, double reach) {
  int k = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(face_plane.normal[i]) > std::fabs(face_plane.normal[k])) k = i;
  }
  const int u = (k + 1) % 3;
  const int v = (k + 2) % 3;
  const Point& n = face_plane.normal;
  using Flat = std::array<double, 2>;
  std::vector<Flat> polygon;
  for (const Point& c : corners) polygon.push_back({c[u], c[v]});
  for (size_t j = 0; j < brush.size() && polygon.size() >= 3; ++j) {
    if (j == skip) continue;
    // a . p <= b + reach for the point p of the face's plane over (x_u, x_v).
    const Point& a = brush[j].normal;
    double eu = a[u] - a[k] * n[u] / n[k];
    double ev = a[v] - a[k] * n[v] / n[k];
    double limit = brush[j].distance + reach - a[k] * face_plane.distance / n[k];
    std::vector<Flat> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const Flat& p = polygon[i];
      const Flat& q = polygon[(i + 1) % polygon.size()];
      double hp = eu * p[0] + ev * p[1] - limit;
      double hq = eu * q[0] + ev * q[1] - limit;
      if (hp <= 0) kept.push_back(p);
      if ((hp < 0 && hq > 0) || (hp > 0 && hq < 0)) {
        double t = hp / (hp - hq);
        kept.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
      }
    }
    polygon = std::move(kept);
  }
  if (polygon.size() < 3) return 0;
  double twice = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Flat& p = polygon[i];
    const Flat& q = polygon[(i + 1) % polygon.size()];
    twice += p[0] * q[1] - q[0] * p[1];
  }
  return std::fabs(twice) / 2 / std::fabs(n[k]);
}

// The level's faces by the stored plane they face along.
class LevelFaces {
 public:
  LevelFaces() {
    for (int32_t f = 0; f < num_faces; ++f) {
      const LevelFace& face = faces[f];
      if (face.plane_index >= num_planes || face.edge_count < 3 || face.first_edge < 0 ||
          int64_t{face.first_edge} + face.edge_count > num_surf_edges) {
        continue;
      }
      std::vector<Point> corners;
      for (int32_t k = face.first_edge; k < face.first_edge + face.edge_count; ++k) {
        int64_t e = surfedges[k];
        int64_t edge = e < 0 ? -e : e;
        if (edge >= num_edges) break;
        uint16_t vertex = edges[edge].vertex_index[e < 0 ? 1 : 0];
        if (vertex >= num_vertexes) break;
        corners.push_back({vertexes[vertex].point.x, vertexes[vertex].point.y, vertexes[vertex].point.z});
      }
      if (corners.size() != static_cast<size_t>(face.edge_count)) continue;
      const LevelPlane& plane = planes[face.plane_index];
      if (!IsUsablePlane(plane)) continue;
      float sign = face.side != 0 ? -1.0f : 1.0f;
      by_plane_[Key(sign * plane.normal.x, sign * plane.normal.y, sign * plane.normal.z, sign * plane.distance)]
          .push_back({corners, UnitHalfSpace(plane, {0, 0, 0})});
    }
  }

  // The largest area that a face on plane, facing either way, keeps behind
  // every other plane of the brush moved out by reach.
  double DrawnArea(const LevelPlane& plane, const std::vector<HalfSpace>& brush, size_t side, double reach) const {
    double largest = 0;
    for (float sign : {1.0f, -1.0f}) {
      auto found = by_plane_.find(
          Key(sign * plane.normal.x, sign * plane.normal.y, sign * plane.normal.z, sign * plane.distance));
      if (found == by_plane_.end()) continue;
      for (const Face& face : found->second) {
        largest = std::max(largest, ClippedFaceArea(face.corners, face.plane, brush, side, reach));
      }
    }
    return largest;
  }

 private:
  struct Face {
    std::vector<Point> corners;
    HalfSpace plane;
  };
  using PlaneKey = std::array<float, 4>;
  static PlaneKey Key(float x, float y, float z, float d) { return {x + 0.0f, y + 0.0f, z + 0.0f, d + 0.0f}; }
  std::map<PlaneKey, std::vector<Face>> by_plane_;
};

bool AreTwins(const LevelPlane& a, const LevelPlane& b, double scale) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(double{a.normal[i]} - b.normal[i]) <= kTwinNormal * scale)) return false;
  }
  return std::fabs(double{a.distance} - b.distance) <= kTwinDistance * scale;
}

// Skip (0x200) and hint (0x100) sides come after a brush's other sides, each
// group in stored order: a compiler takes a brush's contents from its first
// side.
std::vector<int32_t> WritingOrder(const LevelBrush& record) {
  std::vector<int32_t> order;
  int32_t end = record.first_side + std::max(record.side_count, 0);
  for (bool last : {false, true}) {
    for (int32_t s = record.first_side; s < end; ++s) {
      int32_t flags = texinfo[brushsides[s].texinfo == -1 ? 0 : brushsides[s].texinfo].surface_flags;
      if (((flags & 0x300) != 0) == last) order.push_back(s);
    }
  }
  return order;
}

// The level side each written side stands for, in order: the written sides
// are the level's in writing order, some left out. Empty with a failure when
// they are not.
std::vector<int32_t> MatchWrittenSides(const ReadBrush& written, const LevelBrush& record, const Vec3& origin) {
  std::vector<int32_t> level_side_of;
  std::vector<int32_t> order = WritingOrder(record);
  size_t next = 0;
  bool usable = true;
  for (int32_t s : order) usable = usable && IsUsablePlane(planes[brushsides[s].plane_index]);
  for (size_t w = 0; w < written.sides.size(); ++w) {
    // A brush with a broken plane is written whole, side for side.
    while (usable && next < order.size() &&
           !SamePlane(written.sides[w], UnitHalfSpace(planes[brushsides[order[next]].plane_index], origin))) {
      ++next;
    }
    if (next >= order.size()) {
      ADD_FAILURE() << "written side " << w << " is no side of the level's brush, in writing order";
      return {};
    }
    level_side_of.push_back(order[next++]);
  }
  if (!usable) {
    EXPECT_EQ(written.sides.size(), order.size());
  }
  return level_side_of;
}

// The written brush bounds the level brush's solid within the growth the
// rule allows, keeps every side the level draws, and holds no side the rule
// lets go.
void CheckCleanBrush(const ReadBrush& written, const LevelBrush& record, const Vec3& origin,
                     const std::vector<int32_t>& level_side_of, const LevelFaces& level_faces,
                     DialectCheckTotals& totals) {
  std::vector<HalfSpace> level_planes;
  std::vector<HalfSpace> unmoved;
  for (int32_t s = record.first_side; s < record.first_side + record.side_count; ++s) {
    const LevelPlane& plane = planes[brushsides[s].plane_index];
    if (!IsUsablePlane(plane)) return;
    level_planes.push_back(UnitHalfSpace(plane, origin));
    unmoved.push_back(UnitHalfSpace(plane, {0, 0, 0}));
  }
  std::vector<HalfSpace> written_planes;
  for (const ReadSide& side : written.sides) {
    written_planes.push_back({{side.normal[0], side.normal[1], side.normal[2]}, side.distance});
  }
  Polytope level_solid = PolytopeOf(level_planes);
  Polytope written_solid = PolytopeOf(written_planes);
  std::vector<Point> corners = CornersOf(level_solid);
  bool bounded = !corners.empty() && std::all_of(corners.begin(), corners.end(), [](const Point& p) {
    return std::fabs(p[0]) < 1e5 && std::fabs(p[1]) < 1e5 && std::fabs(p[2]) < 1e5;
  });
  if (!bounded) {
    EXPECT_EQ(written.sides.size(), level_planes.size()) << "a side left out of a brush that bounds no solid";
    return;
  }
  double growth = FarthestCorner(written_solid, level_solid);
  totals.worst_growth = std::max(totals.worst_growth, growth);
  EXPECT_LE(growth, kAllowedGrowth + 1e-6) << "the written brush reaches past the level's";
  EXPECT_LE(FarthestCorner(level_solid, written_solid), 1e-6) << "the written brush misses part of the level's";

  // A side clearly drawn must be written; one that may be drawn may stay.
  std::vector<bool> maybe_drawn(level_planes.size());
  std::vector<bool> is_written(level_planes.size(), false);
  for (int32_t k : level_side_of) is_written[k - record.first_side] = true;
  for (size_t k = 0; k < level_planes.size(); ++k) {
    const LevelPlane& plane = planes[brushsides[record.first_side + k].plane_index];
    double area = level_faces.DrawnArea(plane, unmoved, k, kDrawnReach * kMargin);
    EXPECT_TRUE(area < kDrawnArea / kMargin || is_written[k])
        << "level side " << record.first_side + k << " is drawn (a face keeps " << area << " on it) but left out";
    maybe_drawn[k] = level_faces.DrawnArea(plane, unmoved, k, kDrawnReach / kMargin) >= kDrawnArea * kMargin;
    if (!is_written[k]) ++totals.left_out;
  }
  if (written.sides.size() <= kFewestSides || record.side_count > kMostSelectedSides) return;
  for (size_t w = 0; w < written.sides.size(); ++w) {
    size_t k = static_cast<size_t>(level_side_of[w] - record.first_side);
    if (maybe_drawn[k]) continue;
    const LevelPlane& plane = planes[brushsides[level_side_of[w]].plane_index];
    bool twin = false;
    for (size_t v = 0; v < written.sides.size(); ++v) {
      if (v != w && AreTwins(plane, planes[brushsides[level_side_of[v]].plane_index], kMargin)) twin = true;
    }
    bool no_area = FaceWidth(written_solid.faces[w]) < kNoAreaWidth * kMargin;
    if (!twin && !no_area) continue;
    std::vector<HalfSpace> without = written_planes;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(w));
    double cost = FarthestCorner(PolytopeOf(without), written_solid);
    EXPECT_GT(cost, kAllowedGrowth * kMargin) << "level side " << level_side_of[w] << " is written although "
                                              << (twin ? "an undrawn near-twin" : "without area")
                                              << " and leaving it out grows the brush by only " << cost;
  }
}

}  // namespace

DialectCheckTotals CheckMapAgainstLevel(const std::string& level_path, const std::string& map_text,
                                        const MapDialect& dialect, const std::string& korvex_output) {
  DialectCheckTotals totals;
  MapForm form = FormOfDialect(dialect.name);
  std::vector<ReadEntity> map;
  try {
    map = ReadMap(map_text, form);
  } catch (const std::runtime_error& error) {
    ADD_FAILURE() << "the map does not read: " << error.what();
    return totals;
  }
  ResetProcessState();
  LoadBSPFile(level_path.c_str(), AfterLastLump::kSkip);
  std::vector<uint8_t> level_file = ReadFileBytes(level_path);
  std::vector<uint8_t> entity_bytes = LumpOf(level_file, kEntitiesLump);
  std::vector<TextEntity> entities;
  try {
    entities = ReadEntityText(std::string(entity_bytes.begin(), entity_bytes.end()));
  } catch (const std::runtime_error& error) {
    ADD_FAILURE() << "the level's entity text does not read: " << error.what();
    return totals;
  }
  LevelFileOwnership ownership = OwnershipOfLevelFile(level_file);
  EXPECT_EQ(ownership.faults, std::vector<std::string>{});
  EXPECT_EQ(BrushesOutsideTheirModel(level_file, ownership, kBoundsTolerance), std::vector<std::string>{});
  EXPECT_EQ(ownership.owner.size(), static_cast<size_t>(num_brushes));
  ownership.owner.resize(static_cast<size_t>(num_brushes), 0);
  std::vector<ExpectedEntity> expected = ExpectedEntities(form, entities, ownership.owner);

  const LevelPlane cube[6] = {{{1, 0, 0}, 16, 0},  {{-1, 0, 0}, 16, 0}, {{0, 1, 0}, 16, 0},
                              {{0, -1, 0}, 16, 0}, {{0, 0, 1}, 16, 0},  {{0, 0, -1}, 16, 0}};
  SideChecker checker(form, totals);
  LevelFaces level_faces;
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
      totals.level_sides += static_cast<long>(side_count);
      // Classic writes every stored side; the others may leave some out.
      std::vector<int32_t> level_side_of;
      if (form == MapForm::kClassic) {
        EXPECT_EQ(written.sides.size(), side_count);
        for (size_t s = 0; s < std::min(written.sides.size(), side_count); ++s) {
          level_side_of.push_back(record.first_side + static_cast<int32_t>(s));
        }
      } else {
        level_side_of = MatchWrittenSides(written, record, expected[e].origin);
      }
      for (size_t s = 0; s < level_side_of.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "side " << level_side_of[s]);
        const LevelBrushSide& side = brushsides[level_side_of[s]];
        const LevelTexInfo& projection = texinfo[side.texinfo == -1 ? 0 : side.texinfo];
        checker.Check(written.sides[s], planes[side.plane_index], expected[e].origin, &projection, brush.contents);
      }
      if (form != MapForm::kClassic && level_side_of.size() == written.sides.size()) {
        CheckCleanBrush(written, record, expected[e].origin, level_side_of, level_faces, totals);
      }
    }
  }
  EXPECT_EQ(WarnedSides(korvex_output, dialect.name), form == MapForm::kStandard ? totals.not_held : 0);
  return totals;
}
