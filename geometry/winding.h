// A winding is a convex polygon kept as its corner points. One kind is made:
// the large square on a plane, whose first three corners name the plane.
#pragma once

#include <cstdint>

#include "common/vec3.h"

// Written over point_count as a winding is released; finding it there means
// the winding was released before.
inline constexpr uint32_t FREED_WINDING_MARKER = 0xDEADDEAD;

// The windings that may be alive at once; the decompiler keeps one.
inline constexpr int MAX_LIVE_WINDINGS = 64;

// The count followed by exactly the allocated points: 4 + 12 * n bytes, which
// is what the tracked allocator accounts for.
struct Winding {
  int32_t point_count;
  Vec3 points[];  // as many as the winding was made for
};
static_assert(sizeof(Winding) == 4);

// A zero-filled winding with room for point_capacity points; point_count is 0
// until the caller sets it.
Winding* NewWinding(int32_t point_capacity);

// Releases a winding from NewWinding or BaseWindingForPlane; releasing one
// twice ends the run.
void FreeWinding(Winding* winding);

// Releases every winding still alive, such as one a stopped run was holding,
// and forgets them all: the state at process start.
void ReleaseLiveWindings();

// The four corners of a square on the plane normal . p = dist, reaching 8192
// units from its centre along each in-plane axis and running clockwise when
// seen from the side the normal points to.
struct BaseSquare {
  Vec3 corners[4];
};
BaseSquare BaseSquareForPlane(const Vec3& normal, float dist);

// The same square as a winding, which the caller owns.
Winding* BaseWindingForPlane(const Vec3& normal, float dist);
