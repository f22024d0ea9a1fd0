// Which stored brush sides the dialects that compilers read leave out. A
// compiler adds bevel sides to each brush for collision, some touching it
// only along an edge or at a corner and some near-twins of a real face; fed
// back to a compiler, they make its clipping throw away pieces of the brush,
// and editors show them as slivers. The decision is made once, before the
// map is written, so that the writer (on any thread) only looks it up.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

// Which planes are broken, when a side has no area on its brush
// (kNoAreaWidth) and the fewest sides a brush keeps (kFewestSides) are the
// rules of geometry/plane_rules.h, which the seal fillers follow too.
#include "geometry/plane_rules.h"

// Two sides are near-twins when every component of their stored normals is
// within kTwinNormal and their distances within kTwinDistance.
inline constexpr double kTwinNormal = 1e-4;
inline constexpr double kTwinDistance = 0.01;
// How far a brush may grow when a side is left out: every corner of the
// brush without the side lies within this distance of the brush with it.
inline constexpr double kAllowedGrowth = 0.01;
// A face draws a side when it lies on the side's plane, facing the same way,
// and each of its corners lies within this distance behind every other
// plane of the side's brush.
inline constexpr double kDrawnReach = 0.1;
// A brush with more sides than this keeps them all: the pass costs the cube
// of a brush's side count, and compilers make brushes of some 50 sides at
// most. A brush is asked whether a side can go at most four times per side
// it has; after that it keeps what it still has.
inline constexpr int32_t kMostSelectedSides = 64;

// Which sides of the loaded level's brushes a map leaves out. A selection
// made by default keeps every side, as the classic dialect does. It is made
// on the thread that writes the map, before the first block, and only read
// after that, by helper threads too.
class BrushSideSelection {
 public:
  // Whether the map writes the brush side at side_index.
  bool IsWritten(int64_t side_index) const {
    if (side_index < 0 || static_cast<uint64_t>(side_index) / 64 >= left_out_.size()) return true;
    auto s = static_cast<size_t>(side_index);
    return (left_out_[s / 64] & (uint64_t{1} << (s % 64))) == 0;
  }
  // How many sides the map leaves out.
  int32_t LeftOutCount() const { return left_out_count_; }

 private:
  friend BrushSideSelection SelectBrushSides();
  void LeaveOut(size_t side_index) {
    left_out_[side_index / 64] |= uint64_t{1} << (side_index % 64);
    ++left_out_count_;
  }
  std::vector<uint64_t> left_out_;  // a bit per side of the level, set for each side left out
  int32_t left_out_count_ = 0;
};

// For the dialects that compilers read back, decides for every brush side of
// the loaded level whether the map leaves it out: a side that no face of
// the level draws and that either has no area on its brush or is a
// near-twin of another side still kept, and only when the brush without it
// grows by no more than kAllowedGrowth and keeps kFewestSides. Sides are
// taken one at a time in side order, the brush rebuilt after each. A brush
// with a broken plane (a normal not of unit length, a distance that is no
// number) or with sides another brush lists too keeps every side. Prints
// nothing; the level's references
// must have been checked. Solids are measured in double (see
// geometry/convex_polytope.h); planes are told apart from their stored
// floats exactly.
BrushSideSelection SelectBrushSides();
