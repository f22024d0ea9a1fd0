// The one source of pseudo-random numbers for tests, generated levels and the
// benchmark: a small generator of our own, so that a seed means the same
// values with every standard library and on every host.
#pragma once

#include <cstdint>

#include "common/vec3.h"

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  uint64_t Next64() {
    uint64_t high = Next();
    return high << 32 | Next();
  }
  // 0 up to but excluding bound, which must be positive.
  int32_t Below(int32_t bound) { return static_cast<int32_t>(Next() % static_cast<uint32_t>(bound)); }
  int32_t Between(int32_t low, int32_t high) { return low + Below(high - low + 1); }
  // From low up to but excluding high.
  double Uniform(double low, double high) { return low + (high - low) * (Next() / 4294967296.0); }
  // Eighths of a unit, so that every value is exact in a float.
  float Coordinate(int32_t range) { return static_cast<float>(Between(-8 * range, 8 * range)) / 8.0f; }
  Vec3 Point(int32_t range) { return {Coordinate(range), Coordinate(range), Coordinate(range)}; }
  uint8_t Byte() { return static_cast<uint8_t>(Next()); }

 private:
  uint64_t state_;
};
