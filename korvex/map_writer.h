// Writes the loaded level back as map source: one block per entity, holding
// its pairs and then the brushes its model owns, its area-portal brush and,
// for rotating entities, a generated origin brush.
#pragma once

#include <array>
#include <cstdint>

#include "korvex/map_format.h"
#include "level/level_records.h"

// An area-portal brush (PORTAL_CONTENTS_BIT) is written only inside a
// func_areaportal block, without the bit.

// More area-portal brushes than this end the run.
inline constexpr int MAX_PORTAL_BRUSHES = 1024;

// Area-portal brushes in the order the brush passes meet them; the n-th
// func_areaportal entity (counting from 0) receives entry n.
extern std::array<int32_t, MAX_PORTAL_BRUSHES> portal_brushes;
extern int32_t num_portal_brushes;
extern int32_t portals_written;  // func_areaportal entities handled so far

// The six faces of the 32-unit cube around (0, 0, 0) that becomes a rotating
// entity's origin brush once moved by its origin. They are kept apart from the
// level's plane table, so a level that fills that table still decompiles.
inline constexpr std::array<LevelPlane, 6> origin_brush_planes = {{
    {{1, 0, 0}, 16, 0},
    {{-1, 0, 0}, 16, 0},
    {{0, 1, 0}, 16, 0},
    {{0, -1, 0}, 16, 0},
    {{0, 0, 1}, 16, 0},
    {{0, 0, -1}, 16, 0},
}};

// Writes every entity of entity_table to map_file in format and the progress
// to standard output, starting from an empty portal list. A reference that
// leads outside the level's tables ends the run naming the function that
// followed it; CheckLevelReferences stops such a level before the map file
// is made. In the standard format, a last line on standard output counts the
// sides whose projection that format cannot hold, when there are any.
void WriteMap(MapFormat format = MapFormat::kClassic);

// Returns the portal list, its counters and the writer's own state to their
// state at process start, for a process that decompiles more than one level.
void ResetMapWriter();
