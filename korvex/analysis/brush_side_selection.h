// Which stored brush sides the dialects that compilers read leave out, and
// which they write last. A compiler adds bevel sides to each brush for
// collision, some touching it only along an edge or at a corner and some
// near-twins of a real face; fed back to a compiler, they make its clipping
// throw away pieces of the brush, and editors show them as slivers. And a
// compiler takes a brush's contents from its first side, clearing them when
// that side is a skip or hint side. The decision is made once, before the
// map is written, so that the writer (on any thread) only looks it up.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

// Which planes are broken, when a side has no area on its brush
// (kNoAreaWidth) and the fewest sides a brush keeps (kFewestSides) are the
// rules of geometry/plane_rules.h, which the seal fillers follow too.
#include "geometry/plane_rules.h"
#include "level/level_records.h"

// Two sides are near-twins when every component of their stored normals is
// within kTwinNormal and their distances within kTwinDistance.
inline constexpr double kTwinNormal = 1e-4;
inline constexpr double kTwinDistance = 0.01;
// How far a brush may grow when a side is left out: every corner of the
// brush without the side lies within this distance of the brush with it.
inline constexpr double kAllowedGrowth = 0.01;
// A face draws a side when it lies on the side's plane, facing either way,
// and the part of it that lies behind every other plane of the side's brush,
// each moved out by kDrawnReach, has an area of at least kDrawnArea: faces
// are merged across brushes and their corners snapped, so a face may reach
// well past the brush whose side it draws.
inline constexpr double kDrawnArea = 0.01;
inline constexpr double kDrawnReach = 0.1;
// A brush with more sides than this keeps them all: the pass costs the cube
// of a brush's side count, and compilers make brushes of some 50 sides at
// most. A brush is asked whether a side can go at most four times per side
// it has; after that it keeps what it still has.
inline constexpr int32_t kMostSelectedSides = 64;

// Surface flags of a side's texinfo record that mark a skip or a hint side.
inline constexpr int32_t kSkipSurface = 0x200;
inline constexpr int32_t kHintSurface = 0x100;

// Which sides of the loaded level's brushes a map leaves out, and which it
// writes after the others. A selection made by default keeps every side in
// stored order, as the classic dialect does. It is made on the thread that
// writes the map, before the first block, and only read after that, by
// helper threads too.
class BrushSideSelection {
 public:
  // Whether the map writes the brush side at side_index.
  bool IsWritten(int64_t side_index) const { return !IsSet(left_out_, side_index); }
  // How many sides the map leaves out.
  int32_t LeftOutCount() const { return left_out_count_; }
  // Whether the map writes the brush side at side_index after the other
  // sides of its brush, keeping the order within each of the two groups.
  bool IsWrittenLast(int64_t side_index) const { return IsSet(written_last_, side_index); }
  // The sides from first up to end (one brush's) that the map writes, in the
  // order it writes them.
  std::vector<int64_t> WrittenInOrder(int64_t first, int64_t end) const;
  // Calls write(side_index) for each of them, in that order, without a list
  // of them: the writer asks for every brush of the map.
  template <typename Write>
  void ForEachWrittenInOrder(int64_t first, int64_t end, Write&& write) const {
    bool any_last = false;
    for (int64_t s = first; s < end; ++s) {
      if (!IsWritten(s)) continue;
      if (IsWrittenLast(s)) {
        any_last = true;
      } else {
        write(s);
      }
    }
    if (!any_last) return;
    for (int64_t s = first; s < end; ++s) {
      if (IsWritten(s) && IsWrittenLast(s)) write(s);
    }
  }

 private:
  friend BrushSideSelection SelectBrushSides();
  static bool IsSet(const std::vector<uint64_t>& bits, int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) / 64 >= bits.size()) return false;
    auto i = static_cast<size_t>(index);
    return (bits[i / 64] & (uint64_t{1} << (i % 64))) != 0;
  }
  static void Set(std::vector<uint64_t>& bits, size_t index) { bits[index / 64] |= uint64_t{1} << (index % 64); }
  void LeaveOut(size_t side_index) {
    Set(left_out_, side_index);
    ++left_out_count_;
  }
  std::vector<uint64_t> left_out_;  // a bit per side of the level, set for each side left out
  std::vector<uint64_t> written_last_;  // a bit per side of the level, set for each skip or hint side
  int32_t left_out_count_ = 0;
};

// For the dialects that compilers read back, decides for every brush side of
// the loaded level whether the map leaves it out: a side that no face of
// the level draws and that either has no area on its brush or is a
// near-twin of another side still kept, and only when the brush without it
// grows by no more than kAllowedGrowth and keeps kFewestSides. Sides are
// taken one at a time in side order, the brush rebuilt after each. A brush
// with a broken plane (a normal not of unit length, a distance that is no
// number) or with sides another brush lists too keeps every side. Every side
// whose texinfo record (the first for a side without one) has kSkipSurface
// or kHintSurface is written last. Prints nothing; the level's references
// must have been checked. Solids are measured in double (see
// geometry/convex_polytope.h); planes are told apart from their stored
// floats exactly.
BrushSideSelection SelectBrushSides();

// Whether two stored planes are near-twins (see kTwinNormal).
bool AreNearTwins(const LevelPlane& a, const LevelPlane& b);
