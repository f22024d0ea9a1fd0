// The pieces that every dialect's texture part shares: the texture name, and
// the contents, flags and value that special surfaces carry.
#pragma once

#include <cstdint>

#include "korvex/dialects/map_line.h"
#include "level/level_records.h"

// The name up to its terminator; a name that fills its 32 bytes has none, and
// nothing past the field is read.
void AppendTextureName(MapLine& line, const LevelTexInfo& projection);

// " contents flags value", unless the brush is plain solid with a plain
// surface, which the short form leaves out.
void AppendSurfaceFields(MapLine& line, int32_t contents, const LevelTexInfo& projection);
