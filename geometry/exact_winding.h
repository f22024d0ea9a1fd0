// The corners of a plane's base square kept in extended precision, for map
// text that must name the plane exactly: the normal is made unit length and
// nothing is rounded to float on the way, so only the final rounding of each
// coordinate to double separates the points from the plane.
#pragma once

#include "geometry/precision.h"
#include "common/vec3.h"

struct ExtendedVec3 {
  Extended v[3];
};

// The plane n . p = distance with n the unit normal, in extended precision.
struct ExtendedPlane {
  ExtendedVec3 normal;
  Extended distance;
};

// A level plane made exact: its stored normal (a unit vector rounded to
// float) divided by its own length, and its distance moved by origin along
// that normal. A normal of zero or of unbounded length is kept as it is.
ExtendedPlane UnitPlaneMovedBy(const Vec3& normal, float distance, const Vec3& origin);

// The first three corners of the square that BaseSquareForPlane builds on
// the same plane, in the same order, computed without rounding to float. The
// major axis comes from the plane's normal as the stored square takes it,
// and a normal that is not a number anywhere ends the run the same way.
void ExactBaseWindingPoints(const ExtendedPlane& plane, ExtendedVec3 (&points)[3]);
