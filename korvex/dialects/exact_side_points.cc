/*
 * Turns a plane into side text by way of doubles: the corners are rounded once, and both the
 * rebuilt normal and the printed line start from those same rounded points, so they agree.
 */
#include "korvex/dialects/exact_side_points.h"

#include <cmath>

#include "geometry/exact_winding.h"
#include "geometry/precision.h"
#include "korvex/dialects/map_line.h"

ExactSidePoints ExactSidePointsOf(const LevelPlane* plane, const Vec3* origin) {
  ExtendedVec3 corners[3];
  ExactBaseWindingPoints(UnitPlaneMovedBy(plane->normal, plane->distance, *origin), corners);
  ExactSidePoints side;
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 3; ++i) {
      double rounded = RoundToDouble(corners[p].v[i]);
      side.points[p][i] = std::isfinite(rounded) ? rounded : 0;
    }
  }
  return side;
}

void CompilerNormalOf(const ExactSidePoints& side, double (&normal)[3]) {
  const auto& p = side.points;
  double a[3];
  double b[3];
  for (int i = 0; i < 3; ++i) {
    // Both edges leave p1, and their order sets the sign: on x = 24, (0, -16384, 0) crossed with
    // (0, 0, -16384) gives +x.
    a[i] = p[0][i] - p[1][i];
    b[i] = p[2][i] - p[1][i];
  }
  double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  double length = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
  // Points on one line, as when all became 0, span no plane and give a zero normal, not a division
  // by zero.
  for (int i = 0; i < 3; ++i) normal[i] = length > 0 ? cross[i] / length : 0;
}

void AppendExactSidePoints(MapLine& line, const ExactSidePoints& side) {
  for (const auto& point : side.points) {
    line.Text("( ", 2);
    for (double coordinate : point) {
      line.Shortest(coordinate);
      line.Char(' ');
    }
    line.Text(") ", 2);
  }
}
