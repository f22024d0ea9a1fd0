#include "geometry/winding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/tracked_memory.h"
#include "geometry/vector_ops.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"

namespace {


struct SquareCase {
  Vec3 normal;
  float dist;
  Vec3 points[4];
};

TEST(BaseWindingForPlane, MakesTheClockwiseSquareAroundTheCentre) {
  const SquareCase cases[] = {
      {{0, 0, 1}, 64, {{8192, 8192, 64}, {8192, -8192, 64}, {-8192, -8192, 64}, {-8192, 8192, 64}}},
      {{1, 0, 0}, 32, {{32, -8192, 8192}, {32, 8192, 8192}, {32, 8192, -8192}, {32, -8192, -8192}}},
      {{0, -1, 0}, -16, {{-8192, 16, 8192}, {8192, 16, 8192}, {8192, 16, -8192}, {-8192, 16, -8192}}},
      {{0, 0, -1}, 8, {{8192, -8192, -8}, {8192, 8192, -8}, {-8192, 8192, -8}, {-8192, -8192, -8}}},
  };
  for (const SquareCase& test : cases) {
    SCOPED_TRACE(testing::Message() << "normal " << test.normal.x << " " << test.normal.y << " "
                                    << test.normal.z);
    Winding* winding = BaseWindingForPlane(test.normal, test.dist);
    ASSERT_EQ(winding->point_count, 4);
    for (int p = 0; p < 4; ++p) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(winding->points[p][i], test.points[p][i]) << "point " << p;
    }
    FreeWinding(winding);
  }
}

TEST(BaseWindingForPlane, TiesGoToTheEarlierAxis) {
  // x and y tie: x is taken, so up is world z and the square's top edge
  // (points 0 and 1) is at z = 8192.
  Winding* wall = BaseWindingForPlane({0.70710677f, 0.70710677f, 0}, 0);
  EXPECT_EQ(wall->points[0].z, 8192);
  EXPECT_EQ(wall->points[1].z, 8192);
  EXPECT_EQ(wall->points[2].z, -8192);
  FreeWinding(wall);

  // x and z tie: x is taken, so up starts as world z and leans back against
  // the normal; had z been taken, up would start as world x and lean to +x.
  Winding* slope = BaseWindingForPlane({0.70710677f, 0, 0.70710677f}, 0);
  Vec3 up_twice = {slope->points[0].x - slope->points[3].x, slope->points[0].y - slope->points[3].y,
                   slope->points[0].z - slope->points[3].z};
  EXPECT_LT(up_twice.x, -11000);
  EXPECT_GT(up_twice.z, 11000);
  FreeWinding(slope);
}

TEST(BaseWindingForPlane, CornersOfATiltedPlaneLieOnItAtTheRightSpacing) {
  Vec3 normal = {0.48f, -0.6f, 0.64f};
  Vec3 unit;
  Vec3Normalize(normal, unit);
  Winding* winding = BaseWindingForPlane(unit, 100);
  for (int p = 0; p < 4; ++p) {
    EXPECT_NEAR(static_cast<double>(Vec3Dot(unit, winding->points[p])), 100.0, 0.01) << "point " << p;
  }
  auto distance = [&](int a, int b) {
    Vec3 d = {winding->points[a].x - winding->points[b].x, winding->points[a].y - winding->points[b].y,
              winding->points[a].z - winding->points[b].z};
    return static_cast<double>(Vec3Length(d));
  };
  EXPECT_NEAR(distance(0, 1), 16384, 0.01);
  EXPECT_NEAR(distance(1, 2), 16384, 0.01);
  // Clockwise seen from the front: (p1 - p0) x (p2 - p1) points away from the normal.
  Vec3 top = {winding->points[1].x - winding->points[0].x, winding->points[1].y - winding->points[0].y,
              winding->points[1].z - winding->points[0].z};
  Vec3 side = {winding->points[2].x - winding->points[1].x, winding->points[2].y - winding->points[1].y,
               winding->points[2].z - winding->points[1].z};
  Vec3 turn;
  Vec3Cross(top, side, turn);
  EXPECT_LT(static_cast<double>(Vec3Dot(turn, unit)), 0);
  FreeWinding(winding);
}

TEST(BaseWindingForPlane, ANormalThatIsNotANumberHasNoAxis) {
  float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(StdoutOfStop([&] { BaseWindingForPlane({nan, nan, nan}, 0); }),
            Framed("BaseWindingForPlane: no axis found"));
}

TEST(NewWinding, IsZeroFilledAndAccountsForTheCountAndPoints) {
  int64_t before = bytes_in_use;
  Winding* winding = NewWinding(3);
  EXPECT_EQ(bytes_in_use, before + 4 + 12 * 3);
  EXPECT_EQ(winding->point_count, 0);
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(winding->points[p][i], 0.0f);
  }
  FreeWinding(winding);
  EXPECT_EQ(bytes_in_use, before);
}

TEST(FreeWinding, ASecondReleaseStopsTheRun) {
  EXPECT_EQ(StdoutOfStop([] {
              Winding* winding = NewWinding(4);
              FreeWinding(winding);
              FreeWinding(winding);
            }),
            Framed("FreeWinding: freed a freed winding"));
  EXPECT_EQ(StdoutOfStop([] {
              Winding* winding = BaseWindingForPlane({0, 0, 1}, 0);
              winding->point_count = static_cast<int32_t>(FREED_WINDING_MARKER);
              FreeWinding(winding);
            }),
            Framed("FreeWinding: freed a freed winding"));
}

}  // namespace
