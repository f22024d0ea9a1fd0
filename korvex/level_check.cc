#include "korvex/level_check.h"

#include <cstdint>

#include "common/fatal_error.h"
#include "level/level_tables.h"

namespace {

void CheckSide(int32_t brush_index, int32_t side_index) {
  const LevelBrushSide& side = brushsides[side_index];
  if (side.plane_index >= num_planes) {
    FatalError("CheckLevelReferences: brush %i, side %i names plane %i, but the level has %i planes", brush_index,
               side_index, side.plane_index, num_planes);
  }
  if (side.texinfo != -1 && (side.texinfo < 0 || side.texinfo >= num_texinfo)) {
    FatalError("CheckLevelReferences: brush %i, side %i names texinfo %i, but the level has %i texinfo records",
               brush_index, side_index, side.texinfo, num_texinfo);
  }
}

}  // namespace

// A brush with no sides (a count of 0 or less) is written empty and names no
// side, so its first side is not looked at.
void CheckLevelReferences() {
  for (int32_t b = 0; b < num_brushes; ++b) {
    const LevelBrush& brush = brushes[b];
    if (brush.side_count <= 0) continue;
    int64_t end = int64_t{brush.first_side} + brush.side_count;
    if (brush.first_side < 0 || end > num_brush_sides) {
      FatalError("CheckLevelReferences: brush %i, sides %i to %lld, but the level has %i brush sides", b,
                 brush.first_side, static_cast<long long>(end - 1), num_brush_sides);
    }
    for (int32_t s = brush.first_side; s < end; ++s) CheckSide(b, s);
  }
}
