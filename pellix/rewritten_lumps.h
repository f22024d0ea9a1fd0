// The lumps pellix reads and changes. Every other lump goes back into the
// level as the bytes it was read as, at any size the format can address.
#pragma once

#include "level/level_tables.h"

inline constexpr LumpSet kRewrittenLumps = {LUMP_TEXINFO, LUMP_BRUSHSIDES};
