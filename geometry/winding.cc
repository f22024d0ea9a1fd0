#include "geometry/winding.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/fatal_error.h"
#include "common/tracked_memory.h"
#include "geometry/precision.h"
#include "geometry/vector_ops.h"

namespace {

// The windings made and not yet released. A second release is recognised by
// looking the winding up here, so storage that was already given back is
// never read.
struct LiveWindings {
  std::array<Winding*, MAX_LIVE_WINDINGS> windings{};
  int32_t count = 0;
};
LiveWindings live_windings;

int32_t LiveWindingSlot(const Winding* winding) {
  for (int32_t slot = live_windings.count - 1; slot >= 0; --slot) {
    if (live_windings.windings[slot] == winding) return slot;
  }
  return -1;
}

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
  if (axis < 0) FatalError("BaseWindingForPlane: no axis found");
  return axis;
}

// (a + b) rounded, then + c rounded: the two steps by which a corner is made.
float Corner(float org, float right, float up) { return RoundToFloat(RoundToFloat(Extended(org) + right) + Extended(up)); }

}  // namespace

Winding* NewWinding(int32_t point_capacity) {
  int64_t size = int64_t{4} + int64_t{12} * point_capacity;
  if (point_capacity < 0 || size > std::numeric_limits<int32_t>::max()) {
    FatalError("NewWinding: cannot make a winding of %i points", point_capacity);
  }
  if (live_windings.count == MAX_LIVE_WINDINGS) {
    FatalError("NewWinding: more than %i windings alive", MAX_LIVE_WINDINGS);
  }
  auto* winding = static_cast<Winding*>(TrackedMalloc(static_cast<int32_t>(size)));
  std::memset(winding, 0, static_cast<size_t>(size));
  live_windings.windings[live_windings.count++] = winding;
  return winding;
}

void FreeWinding(Winding* winding) {
  int32_t slot = LiveWindingSlot(winding);
  if (slot < 0 || static_cast<uint32_t>(winding->point_count) == FREED_WINDING_MARKER) {
    FatalError("FreeWinding: freed a freed winding");
  }
  live_windings.windings[slot] = live_windings.windings[--live_windings.count];
  winding->point_count = static_cast<int32_t>(FREED_WINDING_MARKER);
  TrackedFree(winding);
}

void ReleaseLiveWindings() {
  while (live_windings.count > 0) TrackedFree(live_windings.windings[--live_windings.count]);
  live_windings = LiveWindings{};
}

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

Winding* BaseWindingForPlane(const Vec3& normal, float dist) {
  BaseSquare square = BaseSquareForPlane(normal, dist);
  Winding* winding = NewWinding(4);
  std::memcpy(winding->points, square.corners, sizeof square.corners);
  winding->point_count = 4;
  return winding;
}
