#include "geometry/convex_polytope.h"

#include <algorithm>
#include <cmath>

namespace {

SolidReal Dot(const SolidPoint& a, const SolidPoint& b) { return (a.v[0] * b.v[0] + a.v[1] * b.v[1]) + a.v[2] * b.v[2]; }

SolidPoint Sub(const SolidPoint& a, const SolidPoint& b) {
  return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2]}};
}

SolidPoint Cross(const SolidPoint& a, const SolidPoint& b) {
  return {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2], a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}

SolidReal Length(const SolidPoint& a) { return std::sqrt(Dot(a, a)); }

// The point on segment a-b nearest to point.
SolidReal DistanceToSegment(const SolidPoint& point, const SolidPoint& a, const SolidPoint& b) {
  SolidPoint along = Sub(b, a);
  SolidReal squared = Dot(along, along);
  // Coinciding ends would give 0 / 0, so t stays 0 and the distance is taken to a.
  SolidReal t = squared > 0 ? Dot(Sub(point, a), along) / squared : 0;
  // A projection past an end moves back to it: on a segment from x = 0 to 8, a point at x = 12 has
  // t = 1.5, clamped to 1.
  t = std::clamp<SolidReal>(t, 0, 1);
  SolidPoint nearest = {{a.v[0] + t * along.v[0], a.v[1] + t * along.v[1], a.v[2] + t * along.v[2]}};
  return Length(Sub(point, nearest));
}

}  // namespace

SolidPlane SolidPlaneOf(const Vec3& normal, float distance) {
  SolidPoint n = {{normal.x, normal.y, normal.z}};
  SolidReal length = Length(n);
  if (length > 0 && std::isfinite(length)) {
    // Only the normal is scaled, so distance must already be measured along the unit normal: {0,
    // 0, 2} with 3 becomes the plane z = 3.
    for (SolidReal& c : n.v) c /= length;
  }
  return {n, distance};
}

SolidReal SignedDistance(const SolidPlane& plane, const SolidPoint& point) {
  // Positive on the side the normal points to, which is outside the solid.
  return Dot(plane.normal, point) - plane.distance;
}

void BaseSquareInto(const SolidPlane& plane, SolidPolygon& square) {
  square.clear();
  const SolidPoint& n = plane.normal;
  int axis = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(n.v[i]) > std::fabs(n.v[axis])) axis = i;
  }
  SolidPoint up = {{0, 0, 0}};
  up.v[axis == 2 ? 0 : 2] = 1;
  SolidReal v = Dot(up, n);
  for (int i = 0; i < 3; ++i) up.v[i] -= v * n.v[i];
  SolidReal length = Length(up);
  if (!(length > 0) || !std::isfinite(length)) return;
  for (SolidReal& c : up.v) c /= length;
  SolidPoint right = Cross(up, n);
  square.resize(4);
  for (int i = 0; i < 3; ++i) {
    SolidReal org = plane.distance * n.v[i];
    SolidReal u = up.v[i] * kSolidReach;
    SolidReal r = right.v[i] * kSolidReach;
    square[0].v[i] = org - r + u;
    square[1].v[i] = org + r + u;
    square[2].v[i] = org + r - u;
    square[3].v[i] = org - r - u;
  }
}

SolidPolygon BaseSquareOf(const SolidPlane& plane) {
  SolidPolygon square;
  BaseSquareInto(plane, square);
  return square;
}

// A polygon wholly behind the plane, the usual case, is kept as it is.
void ClipPolygonBehindInto(const SolidPolygon& polygon, const SolidPlane& plane, SolidPolygon& kept) {
  kept.clear();
  size_t count = polygon.size();
  if (count == 0) return;
  SolidReal distances[64];
  bool small = count <= 64;
  bool all_behind = small;
  for (size_t i = 0; i < count && small; ++i) {
    distances[i] = SignedDistance(plane, polygon[i]);
    if (distances[i] > kOnPlane) all_behind = false;
  }
  if (all_behind) {
    kept = polygon;
    return;
  }
  // A plane cuts a convex polygon along one line, so it gains one corner at
  // most: the room for it is taken once.
  kept.reserve(count + 1);
  for (size_t i = 0; i < count; ++i) {
    const SolidPoint& a = polygon[i];
    const SolidPoint& b = polygon[(i + 1) % count];
    SolidReal da = small ? distances[i] : SignedDistance(plane, a);
    SolidReal db = small ? distances[(i + 1) % count] : SignedDistance(plane, b);
    if (da <= kOnPlane) kept.push_back(a);
    // An edge that runs from one side to the other is cut where it crosses.
    if ((da > kOnPlane && db < -kOnPlane) || (da < -kOnPlane && db > kOnPlane)) {
      SolidReal t = da / (da - db);
      kept.push_back({{a.v[0] + t * (b.v[0] - a.v[0]), a.v[1] + t * (b.v[1] - a.v[1]), a.v[2] + t * (b.v[2] - a.v[2])}});
    }
  }
  if (kept.size() < 3) kept.clear();
}

SolidPolygon ClipPolygonBehind(const SolidPolygon& polygon, const SolidPlane& plane) {
  SolidPolygon kept;
  ClipPolygonBehindInto(polygon, plane, kept);
  return kept;
}

// A plane cuts a convex polygon along one line, so each clip adds a corner
// at most: the base square's four and one per plane are room for every
// clip, which polygon and clipped take once and trade at each clip.
void FacePolygonInto(const std::vector<SolidPlane>& planes, size_t face, size_t skip, SolidPolygon& polygon,
                     SolidPolygon& clipped) {
  polygon.reserve(planes.size() + 4);
  clipped.reserve(planes.size() + 4);
  BaseSquareInto(planes[face], polygon);
  for (size_t j = 0; j < planes.size() && !polygon.empty(); ++j) {
    if (j == face || j == skip) continue;
    ClipPolygonBehindInto(polygon, planes[j], clipped);
    polygon.swap(clipped);
  }
}

SolidPolygon FacePolygonOf(const std::vector<SolidPlane>& planes, size_t face, size_t skip) {
  SolidPolygon polygon;
  SolidPolygon clipped;
  FacePolygonInto(planes, face, skip, polygon, clipped);
  return polygon;
}

// One room for the clips serves every face.
std::vector<SolidPolygon> FacePolygonsOf(const std::vector<SolidPlane>& planes, size_t skip) {
  std::vector<SolidPolygon> polygons(planes.size());
  SolidPolygon clipped;
  for (size_t i = 0; i < planes.size(); ++i) {
    if (i != skip) FacePolygonInto(planes, i, skip, polygons[i], clipped);
  }
  return polygons;
}

SolidReal PolygonArea(const SolidPolygon& polygon) {
  if (polygon.size() < 3) return 0;
  SolidPoint sum = {{0, 0, 0}};
  // Triangles fan out from corner 0 and their cross products add up as vectors: an 8 by 8 square
  // gives 64 + 64, halved to 64.
  for (size_t i = 1; i + 1 < polygon.size(); ++i) {
    SolidPoint c = Cross(Sub(polygon[i], polygon[0]), Sub(polygon[i + 1], polygon[0]));
    for (int k = 0; k < 3; ++k) sum.v[k] += c.v[k];
  }
  return Length(sum) / 2;
}

SolidReal PolygonDiameter(const SolidPolygon& polygon) {
  SolidReal longest = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    for (size_t j = i + 1; j < polygon.size(); ++j) {
      SolidPoint d = Sub(polygon[i], polygon[j]);
      // Squares are compared so that one root at the end suffices.
      longest = std::max(longest, Dot(d, d));
    }
  }
  return std::sqrt(longest);
}

SolidReal PolygonWidth(const SolidPolygon& polygon) {
  SolidReal diameter = PolygonDiameter(polygon);
  return diameter > 0 ? PolygonArea(polygon) / diameter : 0;
}

// Inside the polygon the nearest point is the foot of the perpendicular;
// outside it, a point of its boundary.
SolidReal DistanceToPolygon(const SolidPoint& point, const SolidPolygon& polygon, const SolidPlane& plane) {
  if (polygon.empty()) return INFINITY;
  SolidReal height = SignedDistance(plane, point);
  SolidPoint foot = {{point.v[0] - height * plane.normal.v[0], point.v[1] - height * plane.normal.v[1],
                        point.v[2] - height * plane.normal.v[2]}};
  // With fewer than three corners there is no interior, and the edges alone decide.
  bool inside = polygon.size() >= 3;
  for (size_t i = 0; i < polygon.size() && inside; ++i) {
    const SolidPoint& a = polygon[i];
    const SolidPoint& b = polygon[(i + 1) % polygon.size()];
    // The polygons run clockwise seen from the side the plane faces, as the
    // base square does, so the inside lies to the right of every edge.
    if (Dot(Cross(Sub(b, a), Sub(foot, a)), plane.normal) > 0) inside = false;
  }
  if (inside) return std::fabs(height);
  SolidReal nearest = INFINITY;
  for (size_t i = 0; i < polygon.size(); ++i) {
    // Measured from the point, not its foot, so height counts: 3 across and 4 up gives 5.
    nearest = std::min(nearest, DistanceToSegment(point, polygon[i], polygon[(i + 1) % polygon.size()]));
  }
  return nearest;
}
