// Convex solids for tests, built apart from the decompiler's own geometry
// (in double, corners found by clipping a square on each plane): the solid a
// level's brush bounds and the one a map's brush bounds, how far apart they
// are, and how a side lies on its brush.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

using Point = std::array<double, 3>;

// The half-space normal . p <= distance, normal of unit length.
struct HalfSpace {
  Point normal;
  double distance;
};

struct Polytope {
  std::vector<HalfSpace> planes;
  // faces[i]: the polygon planes[i] cuts from the solid, empty where it
  // touches it nowhere or only along an edge or at a corner.
  std::vector<std::vector<Point>> faces;
};

// The solid behind every plane. Its faces start as squares 2^20 units from
// their centre, so an unbounded solid has corners that far out.
Polytope PolytopeOf(const std::vector<HalfSpace>& planes);

std::vector<Point> CornersOf(const Polytope& solid);

// 0 for a point inside, else the distance to the nearest point of the solid.
double DistanceTo(const Point& point, const Polytope& solid);

// The farthest that a corner of a lies from b.
double FarthestCorner(const Polytope& a, const Polytope& b);

// The face's area over the largest distance between two of its corners:
// 0 for a face that has collapsed onto a segment or a point.
double FaceWidth(const std::vector<Point>& face);
