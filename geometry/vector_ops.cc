#include "geometry/vector_ops.h"

#include <cmath>

Extended Vec3Dot(const Vec3& a, const Vec3& b) {
  return (Extended(a.x) * b.x + Extended(a.y) * b.y) + Extended(a.z) * b.z;
}

// The root is taken of the extended sum and kept extended; the sum is not
// first narrowed to double, since nothing here rounds except into a Vec3.
Extended Vec3Length(const Vec3& v) { return std::sqrt(Vec3Dot(v, v)); }

float Vec3Normalize(const Vec3& in, Vec3& out) {
  float length = RoundToFloat(Vec3Length(in));
  if (length == 0) {
    out = {0, 0, 0};
    return 0;
  }
  // The reciprocal is rounded before the products, so the components are
  // multiplied by it rather than divided by the length.
  float inverse = RoundToFloat(Extended(1) / length);
  for (int i = 0; i < 3; ++i) out[i] = RoundToFloat(Extended(in[i]) * inverse);
  return length;
}

void Vec3AddScaled(const Vec3& a, double scale, const Vec3& b, Vec3& out) {
  for (int i = 0; i < 3; ++i) out[i] = RoundToFloat(a[i] + Extended(scale) * b[i]);
}

void Vec3Cross(const Vec3& a, const Vec3& b, Vec3& out) {
  Vec3 result;
  result.x = RoundToFloat(Extended(a.y) * b.z - Extended(a.z) * b.y);
  result.y = RoundToFloat(Extended(a.z) * b.x - Extended(a.x) * b.z);
  result.z = RoundToFloat(Extended(a.x) * b.y - Extended(a.y) * b.x);
  out = result;
}
