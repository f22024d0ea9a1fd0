#include "geometry/winding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry/vector_ops.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"

namespace {


struct SquareCase {
  Vec3 normal;
  float dist;
  Vec3 points[4];
};

TEST(BaseSquareForPlane, MakesTheClockwiseSquareAroundTheCentre) {
  const SquareCase cases[] = {
      {{0, 0, 1}, 64, {{8192, 8192, 64}, {8192, -8192, 64}, {-8192, -8192, 64}, {-8192, 8192, 64}}},
      {{1, 0, 0}, 32, {{32, -8192, 8192}, {32, 8192, 8192}, {32, 8192, -8192}, {32, -8192, -8192}}},
      {{0, -1, 0}, -16, {{-8192, 16, 8192}, {8192, 16, 8192}, {8192, 16, -8192}, {-8192, 16, -8192}}},
      {{0, 0, -1}, 8, {{8192, -8192, -8}, {8192, 8192, -8}, {-8192, 8192, -8}, {-8192, -8192, -8}}},
  };
  for (const SquareCase& test : cases) {
    SCOPED_TRACE(testing::Message() << "normal " << test.normal.x << " " << test.normal.y << " "
                                    << test.normal.z);
    BaseSquare square = BaseSquareForPlane(test.normal, test.dist);
    for (int p = 0; p < 4; ++p) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(square.corners[p][i], test.points[p][i]) << "point " << p;
    }
  }
}

TEST(BaseSquareForPlane, TiesGoToTheEarlierAxis) {
  // x and y tie: x is taken, so up is world z and the square's top edge
  // (points 0 and 1) is at z = 8192.
  BaseSquare wall = BaseSquareForPlane({0.70710677f, 0.70710677f, 0}, 0);
  EXPECT_EQ(wall.corners[0].z, 8192);
  EXPECT_EQ(wall.corners[1].z, 8192);
  EXPECT_EQ(wall.corners[2].z, -8192);

  // x and z tie: x is taken, so up starts as world z and leans back against
  // the normal; had z been taken, up would start as world x and lean to +x.
  BaseSquare slope = BaseSquareForPlane({0.70710677f, 0, 0.70710677f}, 0);
  Vec3 up_twice = {slope.corners[0].x - slope.corners[3].x, slope.corners[0].y - slope.corners[3].y,
                   slope.corners[0].z - slope.corners[3].z};
  EXPECT_LT(up_twice.x, -11000);
  EXPECT_GT(up_twice.z, 11000);
}

TEST(BaseSquareForPlane, CornersOfATiltedPlaneLieOnItAtTheRightSpacing) {
  Vec3 normal = {0.48f, -0.6f, 0.64f};
  Vec3 unit;
  Vec3Normalize(normal, unit);
  BaseSquare winding = BaseSquareForPlane(unit, 100);
  for (int p = 0; p < 4; ++p) {
    EXPECT_NEAR(static_cast<double>(Vec3Dot(unit, winding.corners[p])), 100.0, 0.01) << "point " << p;
  }
  auto distance = [&](int a, int b) {
    Vec3 d = {winding.corners[a].x - winding.corners[b].x, winding.corners[a].y - winding.corners[b].y,
              winding.corners[a].z - winding.corners[b].z};
    return static_cast<double>(Vec3Length(d));
  };
  EXPECT_NEAR(distance(0, 1), 16384, 0.01);
  EXPECT_NEAR(distance(1, 2), 16384, 0.01);
  // Clockwise seen from the front: (p1 - p0) x (p2 - p1) points away from the normal.
  Vec3 top = {winding.corners[1].x - winding.corners[0].x, winding.corners[1].y - winding.corners[0].y,
              winding.corners[1].z - winding.corners[0].z};
  Vec3 side = {winding.corners[2].x - winding.corners[1].x, winding.corners[2].y - winding.corners[1].y,
               winding.corners[2].z - winding.corners[1].z};
  Vec3 turn;
  Vec3Cross(top, side, turn);
  EXPECT_LT(static_cast<double>(Vec3Dot(turn, unit)), 0);
}

TEST(BaseSquareForPlane, ANormalThatIsNotANumberHasNoAxis) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(StdoutOfStop([&] { BaseSquareForPlane({nan, nan, nan}, 0); }),
            Framed("BaseWindingForPlane: no axis found"));
}

}  // namespace
