/*
 * Checks the recovered fields against hand-made projections, and the exact side points against
 * their text and the normal rebuilt from them. Each table row gives a face normal, a projection
 * and a brush origin, and all six fields are compared. The points of an axial plane are compared
 * as text; those of a sloped plane are turned back into a normal, and their text is parsed back
 * into the same doubles. Records and planes are built in place, so no level is loaded.
 */
#include "korvex/dialects/standard_texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "korvex/dialects/exact_side_points.h"
#include "korvex/dialects/map_line.h"
#include "testing/captured_output.h"

namespace {

// The record is zeroed first, so whatever the rows, offsets and name leave unset is 0.
LevelTexInfo Projection(Vec3 s_axis, float s_offset, Vec3 t_axis, float t_offset) {
  LevelTexInfo info{};
  info.s_axis = s_axis;
  info.s_offset = s_offset;
  info.t_axis = t_axis;
  info.t_offset = t_offset;
  std::strncpy(info.texture_name, "t", sizeof info.texture_name);
  return info;
}

struct FieldsCase {
  const char* what;
  double normal[3];
  LevelTexInfo projection;
  Vec3 origin;
  StandardFields expected;
};

TEST(RecoverStandardFields, NearestWholeDegreeSignedScalesAndMovedOffsets) {
  // Worked numbers: the ceiling's s row (0, -2, 0) has length 2, so scale 1/2, and points along -y
  // at -90 degrees, written 270. The moved wall's offsets lose origin dot row: 8 - 16 = -8 and 4 -
  // (-24) = 28.
  const FieldsCase cases[] = {
      {"floor", {0, 0, 1}, Projection({1, 0, 0}, 0, {0, -1, 0}, 0), {0, 0, 0}, {0, 0, 0, 1, 1, true}},
      // The t base of a floor is (0, -1, 0): its component is y, so a t row
      // along +y is a mirror, not a half turn.
      {"floor mirrored in t", {0, 0, 1}, Projection({1, 0, 0}, 0, {0, 1, 0}, 0), {0, 0, 0}, {0, 0, 0, 1, -1, true}},
      {"ceiling a quarter turn back", {0, 0, -1}, Projection({0, -2, 0}, 0, {-2, 0, 0}, 0), {0, 0, 0},
       {0, 0, 270, 0.5, 0.5, true}},
      {"wall facing -y, t row up", {0, -1, 0}, Projection({1, 0, 0}, 0, {0, 0, 1}, 0), {0, 0, 0},
       {0, 0, 0, 1, -1, true}},
      // A brush moved by (8, 16, 24) keeps its texture where it was.
      {"moved wall facing x", {1, 0, 0}, Projection({0, 1, 0}, 8, {0, 0, -1}, 4), {8, 16, 24},
       {-8, 28, 0, 1, 1, true}},
      {"offset between texels", {0, 0, 1}, Projection({1, 0, 0}, 3.25f, {0, -1, 0}, 0), {0, 0, 0},
       {3.25, 0, 0, 1, 1, false}},
      {"offset a hundred-thousandth off", {0, 0, 1}, Projection({1, 0, 0}, 3.00001f, {0, -1, 0}, 0), {0, 0, 0},
       {3.00001f, 0, 0, 1, 1, true}},
      {"a row out of the base plane", {0, 0, 1}, Projection({1, 0, 0.01f}, 0, {0, -1, 0}, 0), {0, 0, 0},
       {0, 0, 0, 1, 1, false}},
      {"zero t row", {0, 0, 1}, Projection({1, 0, 0}, 0, {0, 0, 0}, 0), {0, 0, 0}, {0, 0, 0, 1, 1, false}},
  };
  for (const FieldsCase& test : cases) {
    SCOPED_TRACE(test.what);
    StandardFields fields = RecoverStandardFields(test.projection, test.normal, test.origin);
    // The offset comes back unrounded even when held is true: 3.00001f is expected, not 3.
    EXPECT_DOUBLE_EQ(fields.s_offset, test.expected.s_offset);
    EXPECT_DOUBLE_EQ(fields.t_offset, test.expected.t_offset);
    EXPECT_EQ(fields.rotation, test.expected.rotation);
    EXPECT_DOUBLE_EQ(fields.s_scale, test.expected.s_scale);
    EXPECT_DOUBLE_EQ(fields.t_scale, test.expected.t_scale);
    EXPECT_EQ(fields.held, test.expected.held);
  }
}

// Points are the exact doubles in spaced parentheses; the plane z = 0 facing
// down has corners at -0 height, written as 0.
std::string PointsText(const ExactSidePoints& points) {
  MapLine line;
  AppendExactSidePoints(line, points);
  return std::string(line.data(), line.size());
}

TEST(AppendExactSidePoints, WritesShortestDoublesInSpacedParentheses) {
  LevelPlane axial = {{0, 0, -1}, 0, 0};
  Vec3 origin = {0, 0, 0};
  // The trailing space matters, as a texture name is appended straight after the points.
  EXPECT_EQ(PointsText(ExactSidePointsOf(&axial, &origin)),
            "( 8192 -8192 0 ) ( 8192 8192 0 ) ( -8192 8192 0 ) ");

  // The normal a compiler rebuilds from a sloped plane's points is the
  // stored one made unit length, to double precision.
  LevelPlane sloped = {{0.6f, 0, 0.8f}, 100, 0};
  ExactSidePoints points = ExactSidePointsOf(&sloped, &origin);
  double normal[3];
  CompilerNormalOf(points, normal);
  // 0.6f and 0.8f are not quite 0.6 and 0.8: their length is about 1 + 2.4e-8, far outside the
  // 1e-15 allowed below, so the expected normal has to be divided by it.
  long double length = std::sqrt(static_cast<long double>(0.6f) * 0.6f + static_cast<long double>(0.8f) * 0.8f);
  EXPECT_NEAR(normal[0], static_cast<double>(0.6f / length), 1e-15);
  EXPECT_EQ(normal[1], 0);
  EXPECT_NEAR(normal[2], static_cast<double>(0.8f / length), 1e-15);
  std::string text = PointsText(points);
  double read[3][3];
  // Stops the test on fewer than nine numbers, since read would then hold unset values.
  ASSERT_EQ(std::sscanf(text.c_str(), "( %lf %lf %lf ) ( %lf %lf %lf ) ( %lf %lf %lf ) ", &read[0][0], &read[0][1],
                        &read[0][2], &read[1][0], &read[1][1], &read[1][2], &read[2][0], &read[2][1], &read[2][2]),
            9)
      << text;
  for (int p = 0; p < 3; ++p) {
    // Compared without tolerance: a shortest decimal must parse to the very double it came from.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read[p][i], points.points[p][i]) << text;
  }
}

}  // namespace
