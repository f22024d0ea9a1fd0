/*
 * Computes a side's three points from its moved unit plane and writes them to map_file in one
 * piece.
 */
#include "korvex/exact_side_points.h"

#include <cmath>

#include "geometry/exact_winding.h"
#include "geometry/precision.h"
#include "korvex/map_file.h"
#include "korvex/map_line.h"

void WriteExactSidePoints(const LevelPlane* plane, const Vec3* origin) {
  ExtendedVec3 points[3];
  ExactBaseWindingPoints(UnitPlaneMovedBy(plane->normal, plane->distance, *origin), points);
  MapLine line;
  for (const ExtendedVec3& point : points) {
    line.Text("( ", 2);
    for (Extended coordinate : point.v) {
      double rounded = RoundToDouble(coordinate);
      // Tested after rounding, so a value that overflows a double also becomes 0.
      line.Shortest(std::isfinite(rounded) ? rounded : 0);
      line.Char(' ');
    }
    line.Text(") ", 2);
  }
  line.WriteTo(map_file);
}
