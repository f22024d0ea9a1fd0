#include "korvex/texture_axes.h"

#include "geometry/precision.h"
#include "geometry/vector_ops.h"

void ChooseTextureAxes(const LevelPlane& plane, Vec3& s_base, Vec3& t_base) {
  Extended best = 0;
  int best_entry = 0;
  for (int entry = 0; entry < static_cast<int>(texture_axis_table.size()); ++entry) {
    Extended lean = Vec3Dot(plane.normal, texture_axis_table[entry].normal);
    if (lean > best) {
      best = lean;
      best_entry = entry;
    }
  }
  s_base = texture_axis_table[best_entry].s_base;
  t_base = texture_axis_table[best_entry].t_base;
}
