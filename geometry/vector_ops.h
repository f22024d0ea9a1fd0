// The few Vec3 operations that windings, side points and texture recovery
// share. Every sum and product is extended precision; results round to float
// only where they are stored into a Vec3. Defined here so that the compiler
// inlines them into the per-side loops: they run several times per side, and
// a call costs more than the arithmetic (the flags forbid fused
// multiply-adds, so inlining moves no rounding).
#pragma once

#include <cmath>

#include "geometry/precision.h"
#include "common/vec3.h"

// (a.x * b.x + a.y * b.y) + a.z * b.z, not rounded.
inline Extended Vec3Dot(const Vec3& a, const Vec3& b) {
  return (Extended(a.x) * b.x + Extended(a.y) * b.y) + Extended(a.z) * b.z;
}

// The square root of (x * x + y * y) + z * z, not rounded. The root is taken
// of the extended sum and kept extended; the sum is not first narrowed to
// double, since nothing here rounds except into a Vec3.
inline Extended Vec3Length(const Vec3& v) { return std::sqrt(Vec3Dot(v, v)); }

// Writes v scaled to unit length into out (which may be in) and returns the
// length rounded to float; the zero vector gives (0, 0, 0) and 0.
inline float Vec3NormalizeByLength(const Vec3& in, Extended unrounded_length, Vec3& out);
inline float Vec3Normalize(const Vec3& in, Vec3& out) { return Vec3NormalizeByLength(in, Vec3Length(in), out); }

// Vec3Normalize for a caller that already holds Vec3Length(in).
inline float Vec3NormalizeByLength(const Vec3& in, Extended unrounded_length, Vec3& out) {
  float length = RoundToFloat(unrounded_length);
  if (length == 0) {
    out = {0, 0, 0};
    return 0;
  }
  // The reciprocal is rounded before the products, so the components are
  // multiplied by it rather than divided by the length.
  float inverse = RoundToFloat(Extended(1) / length);
  out.x = RoundToFloat(Extended(in.x) * inverse);
  out.y = RoundToFloat(Extended(in.y) * inverse);
  out.z = RoundToFloat(Extended(in.z) * inverse);
  return length;
}

// out = a + scale * b, each component rounded once; out may be a or b.
inline void Vec3AddScaled(const Vec3& a, double scale, const Vec3& b, Vec3& out) {
  out.x = RoundToFloat(a.x + Extended(scale) * b.x);
  out.y = RoundToFloat(a.y + Extended(scale) * b.y);
  out.z = RoundToFloat(a.z + Extended(scale) * b.z);
}

// out = a x b, each component rounded once.
inline void Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out) {
  Vec3 result;
  result.x = RoundToFloat(Extended(a.y) * b.z - Extended(a.z) * b.y);
  result.y = RoundToFloat(Extended(a.z) * b.x - Extended(a.x) * b.z);
  result.z = RoundToFloat(Extended(a.x) * b.y - Extended(a.y) * b.x);
  out = result;
}
