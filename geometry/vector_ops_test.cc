#include "geometry/vector_ops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectVec3Eq(const Vec3& actual, const Vec3& expected) {
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

TEST(Vec3Dot, AddsTheFirstTwoProductsBeforeTheThirdWithoutRounding) {
  float big = std::ldexp(1.0f, 64);
  // Adding the last two products first would lose the 1 in the 64-bit mantissa.
  EXPECT_EQ(Vec3Dot({1, 1, 1}, {big, -big, 1}), 1.0L);
  EXPECT_EQ(Vec3Dot({1, 1, 0}, {1, std::ldexp(1.0f, -30), 0}), 1.0L + std::ldexp(1.0L, -30));
}

TEST(Vec3Length, IsExactForAnAxisAndKeepsExtendedPrecision) {
  EXPECT_EQ(Vec3Length({0.5f, 0, 0}), 0.5L);
  EXPECT_EQ(1.0L / Vec3Length({0.5f, 0, 0}), 2.0L);
  EXPECT_EQ(Vec3Length({3, 4, 0}), 5.0L);
  // 1 + 2^-60 has no double; its root 1 + 2^-61 survives only if the sum is
  // not narrowed before the root.
  EXPECT_EQ(Vec3Length({1, std::ldexp(1.0f, -30), 0}), 1.0L + std::ldexp(1.0L, -61));
}

struct NormalizeCase {
  Vec3 in;
  Vec3 expected;
  float length;
};

TEST(Vec3Normalize, ScalesByTheRoundedReciprocal) {
  const NormalizeCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 0},
      {{3, 0, 0}, {1, 0, 0}, 3},
      {{0, 0.5f, 0}, {0, 1, 0}, 0.5f},
      // 1/41 rounds up to a float, and 41 times it rounds to just below 1;
      // a division by the length would give exactly 1.
      {{41, 0, 0}, {0.99999994f, 0, 0}, 41},
  };
  for (const NormalizeCase& test : cases) {
    Vec3 out = {7, 7, 7};
    EXPECT_EQ(Vec3Normalize(test.in, out), test.length);
    ExpectVec3Eq(out, test.expected);
  }
}

TEST(Vec3Normalize, WorksInPlace) {
  Vec3 v = {0, -2, 0};
  EXPECT_EQ(Vec3Normalize(v, v), 2.0f);
  ExpectVec3Eq(v, {0, -1, 0});
  Vec3 w = {3, 4, 0};
  EXPECT_EQ(Vec3Normalize(w, w), 5.0f);
  ExpectVec3Eq(w, {RoundToFloat(3.0L * 0.2f), RoundToFloat(4.0L * 0.2f), 0});
}

TEST(Vec3AddScaled, RoundsEachComponentOnceIntoEitherOperand) {
  Vec3 a = {1, 0, 0};
  Vec3AddScaled(a, -0.5, {0.6f, 0, 0.8f}, a);
  ExpectVec3Eq(a, {0.7f, 0, -0.4f});

  Vec3 b = {0, 2, 0};
  Vec3AddScaled({1, 1, 1}, 2.0, b, b);
  ExpectVec3Eq(b, {1, 5, 1});

  // 2^24 + 1 + 2^-38 is held exactly only in the extended type; in double it
  // would round to 2^24 + 1, a tie that then goes down to 2^24.
  Vec3 c;
  Vec3AddScaled({16777216.0f, 0, 0}, 1.0 + std::ldexp(1.0, -38), {1, 0, 0}, c);
  EXPECT_EQ(c.x, 16777218.0f);
}

TEST(Vec3Cross, FollowsTheRightHandRuleAndRoundsOnce) {
  Vec3 out;
  Vec3Cross({1, 0, 0}, {0, 0, 1}, out);
  ExpectVec3Eq(out, {0, -1, 0});
  Vec3Cross({0, 0, 1}, {1, 0, 0}, out);
  ExpectVec3Eq(out, {0, 1, 0});
  Vec3Cross({1, 0, 0}, {0, 1, 0}, out);
  ExpectVec3Eq(out, {0, 0, 1});

  // (1 + 2^-23)(1 + 2^-22) - 1 = 3 * 2^-23 + 2^-45 fits a float; rounding the
  // product first would drop the 2^-45.
  Vec3Cross({0, 1 + std::ldexp(1.0f, -23), 1}, {0, 1, 1 + std::ldexp(1.0f, -22)}, out);
  ExpectVec3Eq(out, {3 * std::ldexp(1.0f, -23) + std::ldexp(1.0f, -45), 0, 0});
}

}  // namespace
