/*
 * Holds SignsOfAngle to the math library over [-pi, 0]. One test compares both signs with those of
 * sin and cos on a list of edge, random and whole-degree angles; the other states the expected
 * signs outright, the cosine's on both sides of -pi/2 and the sine's at the two ends.
 */
#include "korvex/dialects/side_angle_signs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "testing/random.h"

namespace {

// Both zeros give 0.0, so sin(-0.0), which is -0.0, agrees with the 0 that SignsOfAngle returns
// there.
double SignOf(double value) { return value > 0 ? 1.0 : value < 0 ? -1.0 : 0.0; }

// Every angle the recovery can meet, checked against the math library's own
// sine and cosine: the turning points, their neighbouring doubles, and a dense
// sweep of the whole range.
std::vector<double> AnglesFromMinusPiToZero() {
  const double pi = std::acos(-1.0);
  const double half_pi = std::acos(0.0);
  std::vector<double> angles = {0.0, -0.0, -pi, -half_pi, -std::nextafter(half_pi, 0.0),
                                -std::nextafter(half_pi, 4.0), std::nextafter(-pi, 0.0), -1e-300,
                                -std::numeric_limits<double>::denorm_min(), -1.0, -2.0, -3.0};
  Random random(16);
  for (int i = 0; i < 200000; ++i) angles.push_back(random.Uniform(-pi, 0.0));
  // Negating an arc cosine is how the recovery gets its angle, so these carry similar rounding;
  // degree 0 yields -0.0.
  for (int degrees = -180; degrees <= 0; ++degrees) angles.push_back(std::acos(std::cos(degrees * pi / 180)) * -1);
  return angles;
}

TEST(SignsOfAngle, MatchTheSineAndCosineFromMinusPiToZero) {
  for (double angle : AnglesFromMinusPiToZero()) {
    AngleSigns signs = SignsOfAngle(angle);
    EXPECT_EQ(signs.sine, SignOf(std::sin(angle))) << std::hexfloat << angle;
    EXPECT_EQ(signs.cosine, SignOf(std::cos(angle))) << std::hexfloat << angle;
  }
}

TEST(SignsOfAngle, CosineTurnsBetweenTheTwoDoublesBesideHalfPi) {
  const double half_pi = std::acos(0.0);
  EXPECT_EQ(SignsOfAngle(-half_pi).cosine, 1.0);
  EXPECT_EQ(SignsOfAngle(-std::nextafter(half_pi, 4.0)).cosine, -1.0);
  EXPECT_EQ(SignsOfAngle(-0.0).sine, 0.0);
  EXPECT_EQ(SignsOfAngle(-std::acos(-1.0)).sine, -1.0);
}

}  // namespace
