#include "geometry/winding.h"

#include <cmath>
#include <limits>

#include "common/fatal_error.h"
#include "geometry/precision.h"
#include "geometry/vector_ops.h"

namespace {

constexpr float kHalfSize = 8192;

// The axis along which the normal is largest; earlier axes win ties. Only a
// normal that is not a number anywhere has none.
int MajorAxis(const Vec3& normal) {
  float best = -std::numeric_limits<float>::infinity();
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    float magnitude = std::fabs(normal[i]);
    if (magnitude > best) {
      best = magnitude;
      axis = i;
    }
  }
  // Messages name the operation in the level tools' own terms, where this
  // square is a plane's base winding; scripts that read them know the name.
  if (axis < 0) FatalError("BaseWindingForPlane: no axis found");
  return axis;
}

// (a + b) rounded, then + c rounded: the two steps by which a corner is made.
float Corner(float org, float right, float up) { return RoundToFloat(RoundToFloat(Extended(org) + right) + Extended(up)); }

}  // namespace

BaseSquare BaseSquareForPlane(const Vec3& normal, float dist) {
  int axis = MajorAxis(normal);

  // Up is world z for planes facing mostly along x or y, world x otherwise,
  // then made to lie in the plane.
  Vec3 up = {0, 0, 0};
  if (axis == 2) {
    up.x = 1;
  } else {
    up.z = 1;
  }
  Extended v = Vec3Dot(up, normal);
  Vec3AddScaled(up, RoundToDouble(-v), normal, up);
  Vec3Normalize(up, up);

  Vec3 org;
  for (int i = 0; i < 3; ++i) org[i] = RoundToFloat(Extended(dist) * normal[i]);

  Vec3 right;
  Vec3Cross(up, normal, right);

  for (int i = 0; i < 3; ++i) {
    up[i] = RoundToFloat(Extended(up[i]) * kHalfSize);
    right[i] = RoundToFloat(Extended(right[i]) * kHalfSize);
  }

  BaseSquare square;
  for (int i = 0; i < 3; ++i) {
    square.corners[0][i] = Corner(org[i], -right[i], up[i]);
    square.corners[1][i] = Corner(org[i], right[i], up[i]);
    square.corners[2][i] = Corner(org[i], right[i], -up[i]);
    square.corners[3][i] = Corner(org[i], -right[i], -up[i]);
  }
  return square;
}
