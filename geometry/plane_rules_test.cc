/*
 * Runs a table of planes through IsUnitPlane, with lengths on both sides of the tolerance and with
 * values that are not finite.
 */
#include "geometry/plane_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PlaneRulesTest, OnlyAUnitNormalWithAFiniteDistanceBoundsASolid) {
  struct Case {
    const char* name;
    Vec3 normal;
    float distance;
    bool unit;
  };
  // A length of 1.0009 is 0.0009 off and passes, 1.0011 is 0.0011 off and fails; 0.9991 and 0.9989
  // do the same from below.
  const Case cases[] = {
      {"an axis", {1, 0, 0}, 64, true},
      {"a slanted normal", {0.6f, 0.8f, 0}, -3, true},
      {"a normal stored a little long", {1.0009f, 0, 0}, 0, true},
      {"a normal stored a little short", {0, 0.9991f, 0}, 0, true},
      {"too long", {1.0011f, 0, 0}, 0, false},
      {"too short", {0, 0, -0.9989f}, 0, false},
      {"twice as long", {2, 0, 0}, 0, false},
      {"no direction", {0, 0, 0}, 0, false},
      {"a normal that is no number", {NAN, 0, 0}, 0, false},
      {"an infinite normal", {0, INFINITY, 0}, 0, false},
      {"a distance that is no number", {1, 0, 0}, NAN, false},
      {"an infinite distance", {1, 0, 0}, INFINITY, false},
      {"a distance infinite the other way", {1, 0, 0}, -INFINITY, false},
  };
  for (const Case& c : cases) {
    // The rows share this one expectation, so the name tells which failed.
    EXPECT_EQ(IsUnitPlane(c.normal, c.distance), c.unit) << c.name;
  }
}

}  // namespace
