#include "pellix/brush_side_remap.h"

#include <cstdint>
#include <cstdio>

#include "common/message_stream.h"
#include "level/level_tables.h"
#include "pellix/texinfo_merge.h"

void RemapBrushSides() {
  for (int32_t s = 0; s < num_brush_sides; ++s) {
    LevelBrushSide& side = brushsides[s];
    int32_t t = side.texinfo;
    if (t < 0 || t >= MAX_MAP_TEXINFO) continue;
    int32_t r = texinfo_representative[t];
    // Only a side naming a record past num_texinfo can land here: it reads
    // an all-zero record and goes to record 0.
    if (texinfo[t].surface_flags != texinfo[r].surface_flags) {
      std::fprintf(MessageStream(), "%i trans %i (%i %i)\n", t, r, texinfo[t].surface_flags, texinfo[r].surface_flags);
    }
    side.texinfo = static_cast<int16_t>(r);
  }
}
