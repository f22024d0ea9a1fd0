/*
 * Turns half-spaces into a solid with explicit face polygons and measures distances on it.
 * PolytopeOf lays a huge square on each plane and cuts it by all the other planes, and what is
 * left is that plane's face. DistanceTo first tests the point against the planes and only for a
 * point outside goes through the faces, taking each one's distance from its interior or its edges.
 * FarthestCorner builds on both, while FaceWidth needs just one polygon.
 */
#include "testing/brush_polytope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Half the side of a starting square: each edge lies this far from the centre.
constexpr double kReach = 1048576;
// How far a point may be off a plane and still count as on it.
constexpr double kOn = 1e-7;

double Dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point Minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point Cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Norm(const Point& a) { return std::sqrt(Dot(a, a)); }

std::vector<Point> Square(const HalfSpace& plane) {
  const Point& n = plane.normal;
  // Any unit vector across the normal will do; the one least along it.
  int least = 0;
  // The smallest part of a unit normal is at most 0.578, so the cross product below stays at least
  // 0.81 long and is sound to divide by. For normal (0, 0, 1) the choice is x, giving u = (0, 1,
  // 0).
  for (int i = 1; i < 3; ++i) {
    if (std::fabs(n[i]) < std::fabs(n[least])) least = i;
  }
  Point axis = {0, 0, 0};
  axis[least] = 1;
  Point u = Cross(n, axis);
  double length = Norm(u);
  // Written as a negation so that a NaN length is caught along with a zero normal; both give an
  // empty face.
  if (!(length > 0)) return {};
  for (double& c : u) c /= length;
  Point v = Cross(n, u);
  Point centre = {n[0] * plane.distance, n[1] * plane.distance, n[2] * plane.distance};
  std::vector<Point> square;
  for (auto [a, b] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}) {
    square.push_back({centre[0] + kReach * (a * u[0] + b * v[0]), centre[1] + kReach * (a * u[1] + b * v[1]),
                      centre[2] + kReach * (a * u[2] + b * v[2])});
  }
  return square;
}

// Keeps the part of a convex polygon behind the plane, going round edge by edge and preserving the
// corner order.
std::vector<Point> Clip(const std::vector<Point>& polygon, const HalfSpace& plane) {
  std::vector<Point> kept;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    double da = Dot(plane.normal, a) - plane.distance;
    double db = Dot(plane.normal, b) - plane.distance;
    if (da <= kOn) kept.push_back(a);
    // A cut point is added only when the ends are clearly on opposite sides. An end on the plane
    // was already kept as a corner and would otherwise appear twice. With da = 2 and db = -6, t is
    // 2 / 8, a quarter of the way from a to b.
    if ((da > kOn && db < -kOn) || (da < -kOn && db > kOn)) {
      double t = da / (da - db);
      kept.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])});
    }
  }
  if (kept.size() < 3) kept.clear();
  return kept;
}

double SegmentDistance(const Point& p, const Point& a, const Point& b) {
  Point ab = Minus(b, a);
  double squared = Dot(ab, ab);
  // Clamping holds the nearest point between the ends; a segment of no length is measured from a.
  double t = squared > 0 ? std::clamp(Dot(Minus(p, a), ab) / squared, 0.0, 1.0) : 0;
  return Norm(Minus(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]}));
}

// Inside the polygon when the foot of the perpendicular lies on the same
// side of every edge, whichever way the polygon runs.
double PolygonDistance(const Point& p, const std::vector<Point>& polygon, const HalfSpace& plane) {
  double height = Dot(plane.normal, p) - plane.distance;
  Point foot = {p[0] - height * plane.normal[0], p[1] - height * plane.normal[1], p[2] - height * plane.normal[2]};
  int positive = 0;
  int negative = 0;
  double nearest = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    double turn = Dot(Cross(Minus(b, a), Minus(foot, a)), plane.normal);
    positive += turn > 0;
    negative += turn < 0;
    nearest = std::min(nearest, SegmentDistance(p, a, b));
  }
  // Zero turns count for neither side, so a foot on an edge is still inside and the height alone
  // is the distance. Otherwise the nearest point lies on an edge.
  if (positive == 0 || negative == 0) return std::fabs(height);
  return nearest;
}

}  // namespace

Polytope PolytopeOf(const std::vector<HalfSpace>& planes) {
  Polytope solid{planes, {}};
  for (size_t i = 0; i < planes.size(); ++i) {
    std::vector<Point> face = Square(planes[i]);
    for (size_t j = 0; j < planes.size() && !face.empty(); ++j) {
      if (j != i) face = Clip(face, planes[j]);
    }
    // Empty faces are stored too, which keeps faces[i] matched to planes[i].
    solid.faces.push_back(face);
  }
  return solid;
}

std::vector<Point> CornersOf(const Polytope& solid) {
  std::vector<Point> corners;
  // A corner appears once for every face that meets there, three times on a box.
  for (const auto& face : solid.faces) corners.insert(corners.end(), face.begin(), face.end());
  return corners;
}

double DistanceTo(const Point& point, const Polytope& solid) {
  bool inside = std::all_of(solid.planes.begin(), solid.planes.end(), [&](const HalfSpace& plane) {
    return Dot(plane.normal, point) - plane.distance <= kOn;
  });
  if (inside) return 0;
  double nearest = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < solid.faces.size(); ++i) {
    if (!solid.faces[i].empty()) nearest = std::min(nearest, PolygonDistance(point, solid.faces[i], solid.planes[i]));
  }
  return nearest;
}

// One-sided: a small solid inside a large one gives 0, the reverse does not. Corners are enough
// because the distance to a convex solid peaks at a corner. Without corners in a the result is 0.
double FarthestCorner(const Polytope& a, const Polytope& b) {
  double farthest = 0;
  for (const Point& corner : CornersOf(a)) farthest = std::max(farthest, DistanceTo(corner, b));
  return farthest;
}

double FaceWidth(const std::vector<Point>& face) {
  if (face.size() < 3) return 0;
  Point sum = {0, 0, 0};
  // Fans out triangles from the first corner; their cross products add up to a vector twice the
  // area long. An 8 by 6 rectangle gives 96 / 2 / 10 = 4.8.
  for (size_t i = 1; i + 1 < face.size(); ++i) {
    Point c = Cross(Minus(face[i], face[0]), Minus(face[i + 1], face[0]));
    for (int k = 0; k < 3; ++k) sum[k] += c[k];
  }
  double diameter = 0;
  for (const Point& a : face) {
    for (const Point& b : face) diameter = std::max(diameter, Norm(Minus(a, b)));
  }
  return diameter > 0 ? Norm(sum) / 2 / diameter : 0;
}
