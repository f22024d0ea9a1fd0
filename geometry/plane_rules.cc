/*
 * Measures the normal in double, where a NaN length fails the comparison.
 */
#include "geometry/plane_rules.h"

#include <cmath>

bool IsUnitPlane(const Vec3& normal, float distance) {
  double x = normal.x;
  double y = normal.y;
  double z = normal.z;
  return std::fabs(std::sqrt(x * x + y * y + z * z) - 1) < 1e-3 && std::isfinite(distance);
}
