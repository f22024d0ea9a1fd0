/*
 * Picks a side's two texture base axes by taking both from the table entry whose normal has the
 * largest dot product with the side's normal.
 */
#include "korvex/texture_axes.h"

#include "geometry/precision.h"
#include "geometry/vector_ops.h"

void ChooseTextureAxes(const LevelPlane& plane, Vec3& s_base, Vec3& t_base) {
  Extended best = 0;
  int best_entry = 0;
  for (int entry = 0; entry < static_cast<int>(texture_axis_table.size()); ++entry) {
    Extended lean = Vec3Dot(plane.normal, texture_axis_table[entry].normal);
    // Strictly greater, so the earlier entry wins a tie and entry 0 stands when no product is
    // positive.
    if (lean > best) {
      best = lean;
      best_entry = entry;
    }
  }
  s_base = texture_axis_table[best_entry].s_base;
  t_base = texture_axis_table[best_entry].t_base;
}

// Runs the same search with the products summed in double rather than Extended.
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
