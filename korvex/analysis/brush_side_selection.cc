#include "korvex/analysis/brush_side_selection.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "common/helper_threads.h"
#include "geometry/convex_polytope.h"
#include "geometry/plane_rules.h"
#include "level/level_access.h"
#include "level/level_tables.h"

namespace {

constexpr char kCaller[] = "SelectBrushSides";

// A plane by the bits of its stored numbers, a negative zero taken as zero,
// so that a face's plane turned to face its way matches a side's plane only
// when it is the same plane.
struct PlaneKey {
  uint32_t bits[4];
  bool operator==(const PlaneKey& other) const { return std::memcmp(bits, other.bits, sizeof bits) == 0; }
};

PlaneKey KeyOf(float x, float y, float z, float distance) {
  return {{std::bit_cast<uint32_t>(x + 0.0f), std::bit_cast<uint32_t>(y + 0.0f), std::bit_cast<uint32_t>(z + 0.0f),
           std::bit_cast<uint32_t>(distance + 0.0f)}};
}

// The faces of the level with their corners, every face's corners in one
// list, and the faces on each plane, found by binary search: a level has
// thousands of faces, and a list of its own for each face and each plane
// was most of what indexing them cost.
struct FaceIndex {
  std::vector<SolidPoint> corners;
  std::vector<size_t> corner_start;  // face f's corners: corner_start[f] up to corner_start[f + 1]
  std::vector<std::pair<PlaneKey, int32_t>> by_plane;  // sorted by key, then face
};

bool KeyLess(const PlaneKey& a, const PlaneKey& b) { return std::memcmp(a.bits, b.bits, sizeof a.bits) < 0; }

// The corners of a face through its surfedges, added to corners; false for
// a face whose references leave the level's tables, which then draws
// nothing (the corners added so far are the caller's to drop).
bool FaceCorners(const LevelFace& face, std::vector<SolidPoint>& corners) {
  if (face.edge_count < 3 || face.first_edge < 0) return false;
  int64_t end = int64_t{face.first_edge} + face.edge_count;
  if (end > num_surf_edges) return false;
  for (int64_t k = face.first_edge; k < end; ++k) {
    int64_t surfedge = surfedges[static_cast<size_t>(k)];
    int64_t edge = surfedge < 0 ? -surfedge : surfedge;
    if (edge >= num_edges) return false;
    int32_t vertex = edges[static_cast<size_t>(edge)].vertex_index[surfedge < 0 ? 1 : 0];
    if (vertex >= num_vertexes) return false;
    const Vec3& p = vertexes[static_cast<size_t>(vertex)].point;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    corners.push_back({{p.x, p.y, p.z}});
  }
  return true;
}

FaceIndex IndexFaces() {
  FaceIndex index;
  index.corner_start.reserve(static_cast<size_t>(num_faces) + 1);
  index.corner_start.push_back(0);
  index.by_plane.reserve(static_cast<size_t>(num_faces));
  for (int32_t f = 0; f < num_faces; ++f) {
    const LevelFace& face = faces[static_cast<size_t>(f)];
    if (face.plane_index >= num_planes) continue;
    size_t first_corner = index.corners.size();
    if (!FaceCorners(face, index.corners)) {
      index.corners.resize(first_corner);
      continue;
    }
    // A face on the back of its plane faces the way the negated plane does.
    const LevelPlane& plane = planes[face.plane_index];
    float sign = face.side != 0 ? -1.0f : 1.0f;
    PlaneKey key = KeyOf(sign * plane.normal.x, sign * plane.normal.y, sign * plane.normal.z, sign * plane.distance);
    index.by_plane.push_back({key, static_cast<int32_t>(index.corner_start.size() - 1)});
    index.corner_start.push_back(index.corners.size());
  }
  std::sort(index.by_plane.begin(), index.by_plane.end(), [](const auto& a, const auto& b) {
    return KeyLess(a.first, b.first) || (!KeyLess(b.first, a.first) && a.second < b.second);
  });
  return index;
}

// Room that the drawn test clips a face's part in, kept by the brush being
// chosen so that its faces' clips take no room of their own.
struct ClipRoom {
  SolidPolygon part;
  SolidPolygon clipped;
};

// The part of a face that lies behind every plane of the brush but the
// side's own, each moved out by kDrawnReach, has an area of at least
// kDrawnArea: the face lies on the brush where the side bounds it.
bool DrawsSide(const FaceIndex& index, int32_t face, const std::vector<SolidPlane>& brush_planes, size_t side,
               ClipRoom& room) {
  auto first = index.corners.begin() + static_cast<std::ptrdiff_t>(index.corner_start[static_cast<size_t>(face)]);
  auto end = index.corners.begin() + static_cast<std::ptrdiff_t>(index.corner_start[static_cast<size_t>(face) + 1]);
  SolidPolygon& part = room.part;
  part.assign(first, end);
  for (size_t j = 0; j < brush_planes.size() && !part.empty(); ++j) {
    if (j == side) continue;
    SolidPlane moved_out = brush_planes[j];
    moved_out.distance += kDrawnReach;
    ClipPolygonBehindInto(part, moved_out, room.clipped);
    part.swap(room.clipped);
  }
  return PolygonArea(part) >= kDrawnArea;
}

// A face draws the side on its own plane, facing either way: a bevel that
// touches its brush along an edge may lie on the next brush's face.
bool IsDrawn(const FaceIndex& index, const LevelPlane& plane, const std::vector<SolidPlane>& brush_planes,
             size_t side, ClipRoom& room) {
  for (float sign : {1.0f, -1.0f}) {
    PlaneKey key =
        KeyOf(sign * plane.normal.x, sign * plane.normal.y, sign * plane.normal.z, sign * plane.distance);
    auto found = std::lower_bound(index.by_plane.begin(), index.by_plane.end(), key,
                                  [](const auto& entry, const PlaneKey& k) { return KeyLess(entry.first, k); });
    for (; found != index.by_plane.end() && found->first == key; ++found) {
      if (DrawsSide(index, found->second, brush_planes, side, room)) return true;
    }
  }
  return false;
}

// How far the brush behind planes grows without planes[left_out]: the
// farthest that a corner of the brush without it lies from the brush with it
// (whose face polygons are polygons). A corner beyond the left-out plane lies
// outside the brush, so its nearest point of the brush is on one of those
// polygons; in exact arithmetic on the left-out plane's own, but that one can
// vanish in rounding when the plane cuts the brush by a hair. Fills without
// with the face polygons of the brush without the plane (empty for it).
//
// Only a face that meets the left-out plane, or has no polygon, can change
// when the plane goes: a convex polygon lying wholly behind a plane stays
// behind it once that plane no longer clips it. The polygons of without
// keep their storage from one trial to the next, and clipped is the room
// their clips trade with.
SolidReal GrowthWithout(const std::vector<SolidPlane>& planes, const std::vector<SolidPolygon>& polygons,
                       size_t left_out, std::vector<SolidPolygon>& without, SolidPolygon& clipped) {
  const SolidPlane& plane = planes[left_out];
  without.resize(planes.size());
  SolidReal growth = 0;
  for (size_t j = 0; j < planes.size(); ++j) {
    without[j].clear();
    if (j == left_out) continue;
    bool meets = polygons[j].empty() || std::any_of(polygons[j].begin(), polygons[j].end(), [&](const SolidPoint& c) {
                   return SignedDistance(plane, c) >= -kOnPlane;
                 });
    if (!meets) {
      without[j] = polygons[j];
      continue;
    }
    FacePolygonInto(planes, j, left_out, without[j], clipped);
    for (const SolidPoint& corner : without[j]) {
      if (!(SignedDistance(plane, corner) > kOnPlane)) continue;
      SolidReal nearest = INFINITY;
      for (size_t k = 0; k < planes.size(); ++k) {
        if (!polygons[k].empty()) nearest = std::min(nearest, DistanceToPolygon(corner, polygons[k], planes[k]));
      }
      growth = std::max(growth, nearest);
    }
  }
  return growth;
}

// Whether a side is drawn is asked only of the sides the rule could let go,
// and at most once: a level's faces share their planes with many sides.
enum class Drawn : uint8_t { kUnknown, kNo, kYes };

// One brush while its sides are chosen: entry k of each vector is the k-th
// side still kept.
struct BrushSides {
  const FaceIndex* faces = nullptr;
  std::vector<SolidPlane> all_planes;  // of every stored side, for the drawn test
  std::vector<size_t> position;        // of the side in the brush
  std::vector<int32_t> sides;          // level side index
  std::vector<SolidPlane> planes;
  std::vector<SolidPolygon> polygons;
  std::vector<Drawn> drawn;
  ClipRoom clip_room;
  // Each left-out side makes the sides that stayed be asked again; this
  // bounds how often, so a brush of many sides that would each almost go
  // costs no more than a few passes over it.
  int32_t trials_left = 0;
};

bool IsDrawnSide(BrushSides& brush, size_t k) {
  if (brush.drawn[k] == Drawn::kUnknown) {
    const LevelPlane& plane = planes[brushsides[static_cast<size_t>(brush.sides[k])].plane_index];
    brush.drawn[k] =
        IsDrawn(*brush.faces, plane, brush.all_planes, brush.position[k], brush.clip_room) ? Drawn::kYes : Drawn::kNo;
  }
  return brush.drawn[k] == Drawn::kYes;
}

bool HasKeptTwin(const BrushSides& brush, size_t k) {
  const LevelPlane& plane = planes[brushsides[static_cast<size_t>(brush.sides[k])].plane_index];
  for (size_t j = 0; j < brush.sides.size(); ++j) {
    if (j != k && AreNearTwins(plane, planes[brushsides[static_cast<size_t>(brush.sides[j])].plane_index])) {
      return true;
    }
  }
  return false;
}

template <typename T>
void EraseAt(std::vector<T>& items, size_t k) {
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(k));
}

// Leaves out the first side in side order that the rule lets go, if any.
bool LeaveOutOneSide(BrushSides& brush) {
  if (static_cast<int32_t>(brush.sides.size()) <= kFewestSides) return false;
  // A brush that rounding or its planes leave without any solid is written
  // as stored.
  if (std::all_of(brush.polygons.begin(), brush.polygons.end(), [](const SolidPolygon& p) { return p.empty(); })) {
    return false;
  }
  std::vector<SolidPolygon> without;
  for (size_t k = 0; k < brush.sides.size(); ++k) {
    bool no_area = PolygonWidth(brush.polygons[k]) < kNoAreaWidth;
    if (!no_area && !HasKeptTwin(brush, k)) continue;
    if (IsDrawnSide(brush, k)) continue;
    if (brush.trials_left-- <= 0) return false;
    if (GrowthWithout(brush.planes, brush.polygons, k, without, brush.clip_room.clipped) <= kAllowedGrowth) {
      brush.polygons.swap(without);
      EraseAt(brush.polygons, k);
      EraseAt(brush.position, k);
      EraseAt(brush.sides, k);
      EraseAt(brush.planes, k);
      EraseAt(brush.drawn, k);
      return true;
    }
  }
  return false;
}

// The positions, within brush, of the sides it leaves out.
std::vector<size_t> SidesLeftOutOf(const LevelBrush& brush, const FaceIndex& index,
                                   const std::vector<uint8_t>& claims) {
  std::vector<size_t> left_out;
  if (brush.side_count <= kFewestSides || brush.side_count > kMostSelectedSides) return left_out;
  BrushSides sides;
  sides.faces = &index;
  auto side_count = static_cast<size_t>(brush.side_count);
  sides.position.reserve(side_count);
  sides.sides.reserve(side_count);
  sides.planes.reserve(side_count);
  for (int32_t s = brush.first_side; s < brush.first_side + brush.side_count; ++s) {
    // Sides that two brushes list are left alone: leaving one out of one
    // brush would leave it out of the other.
    if (claims[static_cast<size_t>(s)] > 1) return left_out;
    const LevelPlane& plane = PlaneAt(BrushSideAt(s, kCaller).plane_index, kCaller);
    if (!IsUnitPlane(plane.normal, plane.distance)) return left_out;
    sides.position.push_back(sides.sides.size());
    sides.sides.push_back(s);
    sides.planes.push_back(SolidPlaneOf(plane.normal, plane.distance));
  }
  sides.all_planes = sides.planes;
  sides.polygons = FacePolygonsOf(sides.planes, sides.planes.size());
  sides.drawn.assign(sides.sides.size(), Drawn::kUnknown);
  sides.trials_left = 4 * brush.side_count;
  while (LeaveOutOneSide(sides)) {
  }
  std::vector<bool> kept(static_cast<size_t>(brush.side_count), false);
  for (size_t position : sides.position) kept[position] = true;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (!kept[i]) left_out.push_back(i);
  }
  return left_out;
}

// The sides each brush of [first, end) leaves out, by position in the brush.
using SidesLeftOut = std::vector<std::vector<size_t>>;
void SelectRange(int32_t first, int32_t end, const FaceIndex& index, const std::vector<uint8_t>& claims,
                 SidesLeftOut& result) {
  for (int32_t b = first; b < end; ++b) {
    result[static_cast<size_t>(b)] = SidesLeftOutOf(brushes[static_cast<size_t>(b)], index, claims);
  }
}

// Brushes are independent of each other, so on a large level other
// processors take ranges of them (common/helper_threads.h).
void SelectEveryBrush(const FaceIndex& index, const std::vector<uint8_t>& claims, SidesLeftOut& result) {
  int32_t helpers = HelpersPayFor(num_brushes, num_brush_sides) ? HelpersToUse() : 0;
  RunOverRanges(num_brushes, helpers, [&](int64_t first, int64_t end) {
    SelectRange(static_cast<int32_t>(first), static_cast<int32_t>(end), index, claims, result);
  });
}

}  // namespace

bool AreNearTwins(const LevelPlane& a, const LevelPlane& b) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(static_cast<long double>(a.normal[i]) - b.normal[i]) <= kTwinNormal)) return false;
  }
  return std::fabs(static_cast<long double>(a.distance) - b.distance) <= kTwinDistance;
}

std::vector<int64_t> BrushSideSelection::WrittenInOrder(int64_t first, int64_t end) const {
  std::vector<int64_t> order;
  ForEachWrittenInOrder(first, end, [&order](int64_t s) { order.push_back(s); });
  return order;
}

BrushSideSelection SelectBrushSides() {
  BrushSideSelection selection;
  selection.left_out_.assign((static_cast<size_t>(num_brush_sides) + 63) / 64, 0);
  std::vector<uint8_t> claims(static_cast<size_t>(num_brush_sides), 0);
  for (int32_t b = 0; b < num_brushes; ++b) {
    const LevelBrush& brush = BrushAt(b, kCaller);
    for (int32_t s = brush.first_side; brush.side_count > 0 && s < brush.first_side + brush.side_count; ++s) {
      uint8_t& claim = claims[static_cast<size_t>(s)];
      claim = static_cast<uint8_t>(std::min(claim + 1, 2));
    }
  }
  selection.written_last_.assign(selection.left_out_.size(), 0);
  for (int32_t s = 0; s < num_brush_sides; ++s) {
    // Only the sides that brushes list are written, and their references checked.
    if (claims[static_cast<size_t>(s)] == 0) continue;
    int32_t flags = SideTexinfoAt(BrushSideAt(s, kCaller).texinfo, kCaller).surface_flags;
    if (flags & (kSkipSurface | kHintSurface)) BrushSideSelection::Set(selection.written_last_, static_cast<size_t>(s));
  }
  FaceIndex index = IndexFaces();
  SidesLeftOut left_out(static_cast<size_t>(num_brushes));
  SelectEveryBrush(index, claims, left_out);
  for (int32_t b = 0; b < num_brushes; ++b) {
    const LevelBrush& brush = brushes[static_cast<size_t>(b)];
    for (size_t position : left_out[static_cast<size_t>(b)]) {
      selection.LeaveOut(static_cast<size_t>(brush.first_side) + position);
    }
  }
  return selection;
}
