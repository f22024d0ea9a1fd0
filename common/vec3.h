// The point and direction type shared by the level records and the geometry
// code: three 32-bit floats, also addressed by index 0, 1, 2. Header-only, so
// the level library can store it without linking the geometry library.
#pragma once

struct Vec3 {
  float x, y, z;
  float& operator[](int index) { return index == 0 ? x : index == 1 ? y : z; }
  float operator[](int index) const { return index == 0 ? x : index == 1 ? y : z; }
};
static_assert(sizeof(Vec3) == 12);
