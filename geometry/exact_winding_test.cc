/*
 * Compares the extended-precision corners of a plane's base square with the float square built for
 * the same plane. Tilted planes are checked loosely against the float corners and tightly against
 * the plane itself, while an axial plane must match exactly. The last case checks that a normal
 * without any number stops the run with the expected output.
 */
#include "geometry/exact_winding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/winding.h"
#include "testing/captured_output.h"

namespace {

struct ExactCase {
  Vec3 normal;
  float distance;
  Vec3 origin;
};

// Stored normals that are unit only to float precision, far from the origin:
// every corner must lie on the unit-normal plane to double precision, at the
// corner the float winding gives (within its rounding), in the same order.
TEST(ExactBaseWindingPoints, LieOnTheUnitPlaneWhereTheFloatCornersLie) {
  const ExactCase cases[] = {
      {{1, 0, 0}, 16, {0, 0, 0}},
      {{0, 0, -1}, 8, {3, 4, 5}},
      {{0.6f, 0.8f, 0}, 4096, {0, 0, 0}},
      {{0.70710677f, 0, 0.70710677f}, -3000.25f, {0, 0, 0}},
      {{0.26726124f, 0.5345225f, -0.80178374f}, 4095.5f, {1000, -2000, 300}},
      {{-0.0995037f, 0.9950372f, 0}, 1234.567f, {-17.5f, 0, 9}},
  };
  for (const ExactCase& test : cases) {
    SCOPED_TRACE(testing::Message() << test.normal.x << " " << test.normal.y << " " << test.normal.z);
    ExtendedPlane plane = UnitPlaneMovedBy(test.normal, test.distance, test.origin);
    Extended length = std::sqrt(plane.normal.v[0] * plane.normal.v[0] + plane.normal.v[1] * plane.normal.v[1] +
                                plane.normal.v[2] * plane.normal.v[2]);
    // The tolerance is finer than the spacing of doubles near 1, so the length must round to
    // exactly 1.
    EXPECT_NEAR(static_cast<double>(length), 1.0, 1e-18);
    ExtendedVec3 exact[3];
    ExactBaseWindingPoints(plane, exact);

    // The float square takes no origin, so the moved distance is worked out here, widened first to
    // keep the products from rounding to float.
    Extended moved = (Extended(test.origin.x) * test.normal.x + Extended(test.origin.y) * test.normal.y) +
                     Extended(test.origin.z) * test.normal.z + test.distance;
    BaseSquare stored = BaseSquareForPlane(test.normal, static_cast<float>(moved));
    for (int p = 0; p < 3; ++p) {
      double on_plane = 0;
      for (int i = 0; i < 3; ++i) {
        double c = static_cast<double>(exact[p].v[i]);
        on_plane += c * static_cast<double>(plane.normal.v[i]);
        // Loose enough for float rounding, yet a swapped corner would be thousands of units off on
        // some axis.
        EXPECT_NEAR(c, stored.corners[p][i], 0.05) << "point " << p << " axis " << i;
      }
      // Far tighter than float corners could promise: between 4096 and 8192, neighbouring floats
      // are about 0.0005 apart.
      EXPECT_NEAR(on_plane, static_cast<double>(plane.distance), 1e-9) << "point " << p;
    }
  }
}

TEST(ExactBaseWindingPoints, AxialPlanesGiveTheWholeCornersOfTheStoredSquare) {
  ExtendedVec3 points[3];
  // Moving by 100 along y turns distance -16 into -100 - 16 = -116 along -y, which is the plane y
  // = 116.
  ExactBaseWindingPoints(UnitPlaneMovedBy({0, -1, 0}, -16, {0, 100, 0}), points);
  const double expected[3][3] = {{-8192, 116, 8192}, {8192, 116, 8192}, {8192, 116, -8192}};
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<double>(points[p].v[i]), expected[p][i]);
  }
}

TEST(ExactBaseWindingPoints, ANormalThatIsNotANumberEndsTheRunAsTheStoredWindingDoes) {
  float nan = std::nanf("");
  std::string output = StdoutOfStop([&] {
    ExtendedVec3 points[3];
    // All three components must be NaN, since one ordinary number would be picked as the major
    // axis.
    ExactBaseWindingPoints(UnitPlaneMovedBy({nan, nan, nan}, 0, {0, 0, 0}), points);
  });
  EXPECT_EQ(output, "\n************ ERROR ************\nBaseWindingForPlane: no axis found\n");
}

}  // namespace
