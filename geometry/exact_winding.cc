#include "geometry/exact_winding.h"

#include <cmath>

#include "common/fatal_error.h"

namespace {

constexpr Extended kHalfSize = 8192;

Extended Dot(const ExtendedVec3& a, const ExtendedVec3& b) { return (a.v[0] * b.v[0] + a.v[1] * b.v[1]) + a.v[2] * b.v[2]; }

// A vector of length exactly 1 (every axial normal) divides by 1, so it is
// returned without the root and the divisions: the same result, sooner.
ExtendedVec3 Unit(const ExtendedVec3& a) {
  Extended squared = Dot(a, a);
  if (squared == 1) return a;
  Extended length = std::sqrt(squared);
  if (length == 0 || !std::isfinite(length)) return a;
  return {{a.v[0] / length, a.v[1] / length, a.v[2] / length}};
}

// Earlier axes win ties, as in the stored winding.
int MajorAxis(const ExtendedVec3& normal) {
  Extended best = -kHalfSize;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    Extended magnitude = std::fabs(normal.v[i]);
    if (magnitude > best) {
      best = magnitude;
      axis = i;
    }
  }
  // The same message as the stored square's (see winding.cc).
  if (axis < 0) FatalError("BaseWindingForPlane: no axis found");
  return axis;
}

}  // namespace

ExtendedPlane UnitPlaneMovedBy(const Vec3& normal, float distance, const Vec3& origin) {
  ExtendedPlane plane;
  plane.normal = Unit({{normal.x, normal.y, normal.z}});
  ExtendedVec3 moved_by = {{origin.x, origin.y, origin.z}};
  plane.distance = Dot(moved_by, plane.normal) + distance;
  return plane;
}

void ExactBaseWindingPoints(const ExtendedPlane& plane, ExtendedVec3 (&points)[3]) {
  const ExtendedVec3& n = plane.normal;
  int axis = MajorAxis(n);

  ExtendedVec3 up = {{0, 0, 0}};
  up.v[axis == 2 ? 0 : 2] = 1;
  Extended v = Dot(up, n);
  for (int i = 0; i < 3; ++i) up.v[i] -= v * n.v[i];
  up = Unit(up);

  ExtendedVec3 right = {{up.v[1] * n.v[2] - up.v[2] * n.v[1], up.v[2] * n.v[0] - up.v[0] * n.v[2],
                         up.v[0] * n.v[1] - up.v[1] * n.v[0]}};
  for (int i = 0; i < 3; ++i) {
    Extended org = plane.distance * n.v[i];
    Extended u = up.v[i] * kHalfSize;
    Extended r = right.v[i] * kHalfSize;
    points[0].v[i] = (org - r) + u;
    points[1].v[i] = (org + r) + u;
    points[2].v[i] = (org + r) - u;
  }
}
