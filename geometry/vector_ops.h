// The few Vec3 operations that windings, side points and texture recovery
// share. Every sum and product is extended precision; results round to float
// only where they are stored into a Vec3.
#pragma once

#include "geometry/precision.h"
#include "common/vec3.h"

// (a.x * b.x + a.y * b.y) + a.z * b.z, not rounded.
Extended Vec3Dot(const Vec3& a, const Vec3& b);

// The square root of (x * x + y * y) + z * z, not rounded.
Extended Vec3Length(const Vec3& v);

// Writes v scaled to unit length into out (which may be in) and returns the
// length rounded to float; the zero vector gives (0, 0, 0) and 0.
float Vec3Normalize(const Vec3& in, Vec3& out);

// out = a + scale * b, each component rounded once; out may be a or b.
void Vec3AddScaled(const Vec3& a, double scale, const Vec3& b, Vec3& out);

// out = a x b, each component rounded once.
void Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out);
