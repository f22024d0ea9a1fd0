// The lumps korvex reads: the entity text, the brushes and the trees that
// hand them to models, and the faces with their edges and vertices, which
// tell the sides a level draws. Any other lump may be larger than its table.
#pragma once

#include "level/level_tables.h"

inline constexpr LumpSet kDecompiledLumps = {
    LUMP_ENTITIES, LUMP_PLANES, LUMP_TEXINFO,    LUMP_NODES,      LUMP_LEAFS,  LUMP_LEAFBRUSHES, LUMP_BRUSHES,
    LUMP_BRUSHSIDES, LUMP_MODELS, LUMP_FACES,    LUMP_SURFEDGES, LUMP_EDGES, LUMP_VERTEXES,
};
