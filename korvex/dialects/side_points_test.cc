/*
 * Checks the text written for a side's three points and the snapping beneath it. The points are
 * compared as one whole string, so corner order, spacing and the trailing space all count.
 * SnapCoordinate is also tested alone: by printed text where it may snap, by value where it must
 * return its input.
 */
#include "korvex/dialects/side_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "korvex/dialects/map_line.h"

namespace {

std::string PointsOf(const LevelPlane& plane, const Vec3& origin) {
  MapLine line;
  AppendSidePoints(line, &plane, &origin);
  return std::string(line.data(), line.size());
}

struct PointsCase {
  LevelPlane plane;
  Vec3 origin;
  const char* expected;
};

TEST(AppendSidePoints, WritesTheFirstThreeCornersOfTheMovedPlane) {
  // The third number of each plane plays no part in the points. With normal -y, distance -16 and
  // origin y 100, the moved distance is -100 - 16 = -116, which along -y is y = 116.
  const PointsCase cases[] = {
      {{{1, 0, 0}, 16, 0}, {0, 0, 0}, "(16 -8192 8192) (16 8192 8192) (16 8192 -8192) "},
      {{{-1, 0, 0}, 16, 0}, {0, 0, 0}, "(-16 8192 8192) (-16 -8192 8192) (-16 -8192 -8192) "},
      // Only the part of the origin along the normal moves the plane: 16 + 24.
      {{{0, 0, 1}, 16, 0}, {8, 16, 24}, "(8192 8192 40) (8192 -8192 40) (-8192 -8192 40) "},
      // The plane y = 16 moved by 100 along y is y = 116.
      {{{0, -1, 0}, -16, 0}, {0, 100, 0}, "(-8192 116 8192) (8192 116 8192) (8192 116 -8192) "},
      {{{1, 0, 0}, 63.996f, 0}, {0, 0, 0}, "(63.996 -8192 8192) (63.996 8192 8192) (63.996 8192 -8192) "},
      {{{1, 0, 0}, 64.004f, 0}, {0, 0, 0}, "(64 -8192 8192) (64 8192 8192) (64 8192 -8192) "},
      // -0.004 on the plane becomes a positive zero, never "-0".
      {{{0, 0, 1}, -0.004f, 0}, {0, 0, 0}, "(8192 8192 0) (8192 -8192 0) (-8192 -8192 0) "},
  };
  for (const PointsCase& test : cases) {
    EXPECT_EQ(PointsOf(test.plane, test.origin), test.expected);
  }
}

// Comparing floats would let -0 pass for 0; the text tells them apart.
std::string Printed(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

TEST(SnapCoordinate, TruncatesTowardZeroAndTakesTheIntegerJustBelowTheEpsilon) {
  // 2.995 truncates to 2 and lies 0.995 away, so it stays, while 3.005 is only 0.005 from 3.
  // 1.0101 just misses the epsilon.
  const struct {
    float coordinate;
    const char* written;
  } cases[] = {
      {3.005f, "3"},     {2.995f, "2.995"},   {-3.005f, "-3"}, {-2.995f, "-2.995"}, {0.004f, "0"},
      {-0.004f, "0"},    {-0.0f, "0"},        {16, "16"},      {63.996f, "63.996"}, {64.004f, "64"},
      {8191.99f, "8191.99"}, {-8192.009f, "-8192"}, {1.0101f, "1.0101"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Printed(SnapCoordinate(test.coordinate)), test.written) << test.coordinate;
  }
}

TEST(SnapCoordinate, LeavesCoordinatesWithoutA32BitIntegerPartAsTheyAre) {
  float infinity = std::numeric_limits<float>::infinity();
  EXPECT_EQ(SnapCoordinate(infinity), infinity);
  EXPECT_EQ(SnapCoordinate(-infinity), -infinity);
  EXPECT_TRUE(std::isnan(SnapCoordinate(std::numeric_limits<float>::quiet_NaN())));
  // Converting this to int32_t would be undefined, so the magnitude check has to come before the
  // cast.
  EXPECT_EQ(SnapCoordinate(3e9f), 3e9f);
  EXPECT_EQ(SnapCoordinate(-2147483648.0f), -2147483648.0f);
  // This one passes the magnitude check and goes through the integer, which holds it exactly.
  EXPECT_EQ(SnapCoordinate(2147483520.0f), 2147483520.0f);  // the largest float below 2^31
}

}  // namespace
