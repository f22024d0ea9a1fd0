// The large square on a plane, whose first three corners name the plane: the
// decompiler writes them as a side's points.
#pragma once

#include "common/vec3.h"

// The four corners of a square on the plane normal . p = dist, reaching 8192
// units from its centre along each in-plane axis and running clockwise when
// seen from the side the normal points to. Made in place, so writing a side
// allocates nothing.
struct BaseSquare {
  Vec3 corners[4];
};
BaseSquare BaseSquareForPlane(const Vec3& normal, float dist);
