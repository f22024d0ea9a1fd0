#include "korvex/dialects/side_points.h"

#include <cmath>
#include <cstdint>

#include "geometry/precision.h"
#include "geometry/vector_ops.h"
#include "geometry/winding.h"
#include "korvex/dialects/map_line.h"

// The distance to the integer part is exact in any precision (a float's
// fraction is itself a float), so it is taken in double: the same value as
// in extended precision, without the slower unit.
float SnapCoordinate(float coordinate) {
  if (!std::isfinite(coordinate) || std::fabs(coordinate) >= 2147483648.0f) return coordinate;
  auto whole = static_cast<int32_t>(coordinate);
  if (std::fabs(static_cast<double>(whole) - coordinate) < SNAP_EPSILON) return static_cast<float>(whole);
  return coordinate;
}

void AppendSidePoints(MapLine& line, const LevelPlane* plane, const Vec3* origin) {
  // Every point p of the plane, moved to p + origin, lies on the plane with
  // the same normal and this distance.
  float moved_distance = RoundToFloat(Vec3Dot(*origin, plane->normal) + plane->distance);
  // Built in place: a side's points need no storage of their own, so writing
  // the map allocates nothing and brushes can be written on several threads.
  BaseSquare square = BaseSquareForPlane(plane->normal, moved_distance);
  for (int p = 0; p < 3; ++p) {
    // "(%g %g %g) "
    const Vec3& point = square.corners[p];
    line.Char('(');
    line.General(static_cast<double>(SnapCoordinate(point.x)));
    line.Char(' ');
    line.General(static_cast<double>(SnapCoordinate(point.y)));
    line.Char(' ');
    line.General(static_cast<double>(SnapCoordinate(point.z)));
    line.Text(") ", 2);
  }
}
