#include "pellix/brush_side_remap.h"

#include <cstdint>
#include <cstdio>

#include "common/message_stream.h"
#include "level/level_access.h"

namespace {
constexpr char kCaller[] = "RemapBrushSides";
}  // namespace

void RemapBrushSides(const TexinfoClasses& classes) {
  for (int32_t s = 0; s < num_brush_sides; ++s) {
    LevelBrushSide& side = BrushSideAt(s, kCaller);
    int32_t t = side.texinfo;
    // -1 (none) and values past the table name no record: the side keeps them.
    if (!IsTexinfoSlot(t)) continue;
    int32_t r = classes.LeaderOfSlot(t);
    const LevelTexInfo& named = TexinfoSlotAt(t, kCaller);
    const LevelTexInfo& leader = TexinfoSlotAt(r, kCaller);
    // Only a side naming a slot past the records can land here: it reads
    // an all-zero slot and goes to record 0.
    if (named.surface_flags != leader.surface_flags) {
      std::fprintf(MessageStream(), "%i trans %i (%i %i)\n", t, r, named.surface_flags, leader.surface_flags);
    }
    side.texinfo = static_cast<int16_t>(r);
  }
}
