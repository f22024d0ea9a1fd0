#include "korvex/dialects/texture_axes.h"

#include <cmath>

#include "geometry/precision.h"
#include "geometry/vector_ops.h"

namespace {

// Each table normal has one component of 1 or -1 and two of 0, so with a
// finite normal each lean is exactly that component of the plane's normal,
// or its negation: the products by 0 and the sums add nothing. A component
// that is not finite makes a product by 0 a NaN, so such a normal takes the
// products themselves.
constexpr bool NormalIs(int entry, float x, float y, float z) {
  const Vec3& normal = texture_axis_table[static_cast<size_t>(entry)].normal;
  return normal.x == x && normal.y == y && normal.z == z;
}
static_assert(NormalIs(0, 0, 0, 1) && NormalIs(1, 0, 0, -1) && NormalIs(2, 1, 0, 0) && NormalIs(3, -1, 0, 0) &&
              NormalIs(4, 0, 1, 0) && NormalIs(5, 0, -1, 0));

Extended LeanOf(const Vec3& normal, int entry, bool finite) {
  if (!finite) return Vec3Dot(normal, texture_axis_table[entry].normal);
  switch (entry) {
    case 0: return normal.z;
    case 1: return -normal.z;
    case 2: return normal.x;
    case 3: return -normal.x;
    case 4: return normal.y;
    default: return -normal.y;
  }
}

}  // namespace

int TextureAxisEntryOf(const LevelPlane& plane) {
  const Vec3& normal = plane.normal;
  bool finite = std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z);
  Extended best = 0;
  int best_entry = 0;
  for (int entry = 0; entry < static_cast<int>(texture_axis_table.size()); ++entry) {
    Extended lean = LeanOf(normal, entry, finite);
    if (lean > best) {
      best = lean;
      best_entry = entry;
    }
  }
  return best_entry;
}

void ChooseTextureAxes(const LevelPlane& plane, Vec3& s_base, Vec3& t_base) {
  int entry = TextureAxisEntryOf(plane);
  s_base = texture_axis_table[entry].s_base;
  t_base = texture_axis_table[entry].t_base;
}

void ChooseTextureAxesForNormal(const double (&normal)[3], Vec3& s_base, Vec3& t_base) {
  double best = 0;
  int best_entry = 0;
  for (int entry = 0; entry < static_cast<int>(texture_axis_table.size()); ++entry) {
    const Vec3& axis = texture_axis_table[entry].normal;
    double lean = (normal[0] * axis.x + normal[1] * axis.y) + normal[2] * axis.z;
    if (lean > best) {
      best = lean;
      best_entry = entry;
    }
  }
  s_base = texture_axis_table[best_entry].s_base;
  t_base = texture_axis_table[best_entry].t_base;
}
