/*
 * Takes brushes in index order and proves a brush's whole side range loaded before CheckSide reads
 * any side in it, so the run ends at the first bad reference in that order.
 */
#include "korvex/analysis/level_check.h"

#include <cstdint>

#include "common/fatal_error.h"
#include "level/level_access.h"

namespace {

constexpr char kCaller[] = "CheckLevelReferences";

void CheckSide(int32_t brush_index, int32_t side_index) {
  const LevelBrushSide& side = BrushSideAt(side_index, kCaller);
  if (!IsLoadedIndex(side.plane_index, num_planes, planes.size())) {
    FatalError("CheckLevelReferences: brush %i, side %i names plane %i, but the level has %i planes", brush_index,
               side_index, side.plane_index, num_planes);
  }
  if (!IsSideTexinfo(side.texinfo)) {
    FatalError("CheckLevelReferences: brush %i, side %i names texinfo %i, but the level has %i texinfo records",
               brush_index, side_index, side.texinfo, num_texinfo);
  }
}

}  // namespace

// A brush with no sides (a count of 0 or less) is written empty and names no
// side, so its first side is not looked at.
void CheckLevelReferences() {
  for (int32_t b = 0; b < num_brushes; ++b) {
    const LevelBrush& brush = BrushAt(b, kCaller);
    if (brush.side_count <= 0) continue;
    // Added in 64 bits because a corrupt count can push the sum past int32_t: first side 10 with
    // count 2147483647 gives 2147483657.
    int64_t end = int64_t{brush.first_side} + brush.side_count;
    // The range is consecutive, so testing both ends covers it: first side 4 with count 6 tests 4
    // and 9.
    if (!IsLoadedIndex(brush.first_side, num_brush_sides, brushsides.size()) ||
        !IsLoadedIndex(end - 1, num_brush_sides, brushsides.size())) {
      FatalError("CheckLevelReferences: brush %i, sides %i to %lld, but the level has %i brush sides", b,
                 brush.first_side, static_cast<long long>(end - 1), num_brush_sides);
    }
    for (int32_t s = brush.first_side; s < end; ++s) CheckSide(b, s);
  }
}
