/*
 * Checks face polygons, clips and measures on a box from 0 to 8, where areas, widths and distances
 * can be worked out by hand. Box supplies the planes, the polytope functions cut faces from them,
 * and the results are compared within a tolerance. Faces and skipped planes are named by index, so
 * the order of the planes matters.
 */
#include "geometry/convex_polytope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The order is +x, -x, +y, -y, +z, -z: index 4 is the top, and 6, one past the end, skips no
// plane.
std::vector<SolidPlane> Box(float size) {
  return {SolidPlaneOf({1, 0, 0}, size),  SolidPlaneOf({-1, 0, 0}, 0), SolidPlaneOf({0, 1, 0}, size),
          SolidPlaneOf({0, -1, 0}, 0),    SolidPlaneOf({0, 0, 1}, size), SolidPlaneOf({0, 0, -1}, 0)};
}

TEST(ConvexPolytopeTest, FacePolygonsOfABoxAreItsSquares) {
  std::vector<SolidPolygon> faces = FacePolygonsOf(Box(8), 6);
  ASSERT_EQ(faces.size(), 6u);
  for (const SolidPolygon& face : faces) {
    EXPECT_EQ(face.size(), 4u);
    EXPECT_NEAR(static_cast<double>(PolygonArea(face)), 64, 1e-9);
    EXPECT_NEAR(static_cast<double>(PolygonWidth(face)), 64 / std::sqrt(128.0), 1e-9);
  }
  // Without its top the box is open upwards: its sides reach far up.
  std::vector<SolidPolygon> open = FacePolygonsOf(Box(8), 4);
  EXPECT_TRUE(open[4].empty());
  // The side now ends only at the base square's edge, so its area is 8 * 1048576, about 8.4
  // million.
  EXPECT_GT(static_cast<double>(PolygonArea(open[0])), 1e6);
}

struct WidthCase {
  const char* name;
  Vec3 normal;
  double distance;
  double width;
  // Looser where the distance is rounded to float; a plane that misses the box gives an empty
  // polygon and exactly 0.
  double tolerance;
};

TEST(ConvexPolytopeTest, PlanesTouchingABoxHaveTheirWidth) {
  const WidthCase cases[] = {
      {"along an edge", {1, 1, 0}, 16 / std::sqrt(2.0), 0, 1e-5},
      {"at a corner", {1, 1, 1}, 24 / std::sqrt(3.0), 0, 1e-5},
      {"beyond the box", {0, 0, 1}, 9, 0, 0},
      // A cut 1 unit in from the edge: a strip sqrt(2) wide and 8 long.
      {"across a corner", {1, 1, 0}, 15 / std::sqrt(2.0), 8 * std::sqrt(2.0) / std::sqrt(66.0), 1e-5},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SolidPlane> planes = Box(8);
    planes.push_back(SolidPlaneOf(c.normal, static_cast<float>(c.distance)));
    EXPECT_NEAR(static_cast<double>(PolygonWidth(FacePolygonOf(planes, 6, 7))), c.width, c.tolerance);
  }
}

TEST(ConvexPolytopeTest, DistanceToPolygonInsideAndBeyondItsEdges) {
  std::vector<SolidPlane> planes = Box(8);
  SolidPolygon top = FacePolygonOf(planes, 4, 6);
  struct {
    SolidPoint point;
    double distance;
  } cases[] = {
      {{{4, 4, 11}}, 3}, {{{4, 4, 8}}, 0}, {{{12, 4, 8}}, 4}, {{{11, 12, 8}}, 5}, {{{4, 4, 5}}, 3}, {{{-3, 4, 12}}, 5},
  };
  // Beyond an edge, height and overhang combine: {-3, 4, 12} is 3 out and 4 up, so 5 away.
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(DistanceToPolygon(c.point, top, planes[4])), c.distance, 1e-12);
  }
  EXPECT_TRUE(std::isinf(DistanceToPolygon({{0, 0, 0}}, {}, planes[4])));
}

TEST(ConvexPolytopeTest, ClippingKeepsWhatLiesBehind) {
  SolidPolygon square = FacePolygonOf(Box(8), 4, 6);
  EXPECT_EQ(ClipPolygonBehind(square, SolidPlaneOf({1, 0, 0}, 4)).size(), 4u);
  EXPECT_NEAR(static_cast<double>(PolygonArea(ClipPolygonBehind(square, SolidPlaneOf({1, 0, 0}, 4)))), 32, 1e-9);
  // The plane meets the square only at its corner (0, 0); fewer than three corners remain, so the
  // polygon is emptied and its area is exactly 0.
  EXPECT_NEAR(static_cast<double>(PolygonArea(ClipPolygonBehind(square, SolidPlaneOf({1, 1, 0}, 0)))), 0, 0);
  EXPECT_EQ(ClipPolygonBehind(square, SolidPlaneOf({1, 0, 0}, 100)).size(), 4u);
}

}  // namespace
