#include "level/level_tables.h"

#include <algorithm>
#include <cstring>

#include "common/fatal_error.h"
#include "common/process_state.h"
#include "level/carried_lumps.h"
#include "level/trailing_bytes.h"

std::array<char, MAX_MAP_ENTDATA> entdata;
std::array<LevelPlane, MAX_MAP_PLANES> planes;
std::array<LevelVertex, MAX_MAP_VERTEXES> vertexes;
VisDataStorage visdata;
std::array<LevelNode, MAX_MAP_NODES> nodes;
std::array<LevelTexInfo, MAX_MAP_TEXINFO> texinfo;
std::array<LevelFace, MAX_MAP_FACES> faces;
std::array<uint8_t, MAX_MAP_LIGHTDATA> lightdata;
std::array<LevelLeaf, MAX_MAP_LEAFS> leafs;
std::array<uint16_t, MAX_MAP_LEAFFACES> leaffaces;
std::array<uint16_t, MAX_MAP_LEAFBRUSHES> leafbrushes;
std::array<LevelEdge, MAX_MAP_EDGES> edges;
std::array<int32_t, MAX_MAP_SURFEDGES> surfedges;
std::array<LevelModel, MAX_MAP_MODELS> models;
std::array<LevelBrush, MAX_MAP_BRUSHES> brushes;
std::array<LevelBrushSide, MAX_MAP_BRUSHSIDES> brushsides;
std::array<uint8_t, MAX_MAP_RESERVED> reserved;
std::array<LevelArea, MAX_MAP_AREAS> areas;
std::array<LevelAreaPortal, MAX_MAP_AREAPORTALS> areaportals;

int32_t entdata_size;
int32_t num_planes;
int32_t num_vertexes;
int32_t visdata_size;
int32_t num_nodes;
int32_t num_texinfo;
int32_t num_faces;
int32_t lightdata_size;
int32_t num_leafs;
int32_t num_leaf_faces;
int32_t num_leaf_brushes;
int32_t num_edges;
int32_t num_surf_edges;
int32_t num_models;
int32_t num_brushes;
int32_t num_brush_sides;
int32_t num_areas;
int32_t num_area_portals;

namespace {

constexpr FieldKind kWord = FieldKind::kWord;
constexpr FieldKind kHalf = FieldKind::kHalf;
constexpr FieldKind kBytes = FieldKind::kBytes;

constexpr FieldRun kPlaneFields[] = {{kWord, 5}};
constexpr FieldRun kVertexFields[] = {{kWord, 3}};
constexpr FieldRun kNodeFields[] = {{kWord, 3}, {kHalf, 8}};
constexpr FieldRun kTexInfoFields[] = {{kWord, 10}, {kBytes, 32}, {kWord, 1}};
constexpr FieldRun kFaceFields[] = {{kHalf, 2}, {kWord, 1}, {kHalf, 2}, {kBytes, 4}, {kWord, 1}};
constexpr FieldRun kLeafFields[] = {{kWord, 1}, {kHalf, 12}};
constexpr FieldRun kHalfFields[] = {{kHalf, 1}};
constexpr FieldRun kEdgeFields[] = {{kHalf, 2}};
constexpr FieldRun kWordFields[] = {{kWord, 1}};
constexpr FieldRun kModelFields[] = {{kWord, 12}};
constexpr FieldRun kBrushFields[] = {{kWord, 3}};
constexpr FieldRun kBrushSideFields[] = {{kHalf, 2}};
constexpr FieldRun kAreaFields[] = {{kWord, 2}};
constexpr FieldRun kAreaPortalFields[] = {{kWord, 2}};

template <typename Table>
constexpr LumpTable Lump(int index, const char* name, Table& table, int32_t* count, std::span<const FieldRun> fields,
                         int load_step, int write_step) {
  return {index,  name,      table.data(), static_cast<int32_t>(sizeof(table[0])), static_cast<int32_t>(table.size()),
          count,  fields,    load_step,    write_step,                               index == LUMP_RESERVED};
}

// One row per lump, in index order. The load steps follow the order in which
// the directory has always been checked; the write steps the layout the
// writer has always produced.
constexpr std::array<LumpTable, LEVEL_LUMP_COUNT> kLumpTables = {{
    Lump(LUMP_ENTITIES, "entdata", entdata, &entdata_size, {}, 17, 17),
    Lump(LUMP_PLANES, "planes", planes, &num_planes, kPlaneFields, 2, 0),
    Lump(LUMP_VERTEXES, "vertexes", vertexes, &num_vertexes, kVertexFields, 1, 2),
    Lump(LUMP_VISIBILITY, "visdata", visdata, &visdata_size, {}, 15, 16),
    Lump(LUMP_NODES, "nodes", nodes, &num_nodes, kNodeFields, 4, 3),
    Lump(LUMP_TEXINFO, "texinfo", texinfo, &num_texinfo, kTexInfoFields, 5, 4),
    Lump(LUMP_FACES, "faces", faces, &num_faces, kFaceFields, 6, 5),
    Lump(LUMP_LIGHTING, "lightdata", lightdata, &lightdata_size, {}, 16, 15),
    Lump(LUMP_LEAFS, "leafs", leafs, &num_leafs, kLeafFields, 3, 1),
    Lump(LUMP_LEAFFACES, "leaffaces", leaffaces, &num_leaf_faces, kHalfFields, 7, 8),
    Lump(LUMP_LEAFBRUSHES, "leafbrushes", leafbrushes, &num_leaf_brushes, kHalfFields, 8, 9),
    Lump(LUMP_EDGES, "edges", edges, &num_edges, kEdgeFields, 10, 11),
    Lump(LUMP_SURFEDGES, "surfedges", surfedges, &num_surf_edges, kWordFields, 9, 10),
    Lump(LUMP_MODELS, "models", models, &num_models, kModelFields, 0, 12),
    Lump(LUMP_BRUSHES, "brushes", brushes, &num_brushes, kBrushFields, 11, 6),
    Lump(LUMP_BRUSHSIDES, "brushsides", brushsides, &num_brush_sides, kBrushSideFields, 12, 7),
    Lump(LUMP_RESERVED, "reserved", reserved, nullptr, {}, 18, 18),
    Lump(LUMP_AREAS, "areas", areas, &num_areas, kAreaFields, 13, 13),
    Lump(LUMP_AREAPORTALS, "areaportals", areaportals, &num_area_portals, kAreaPortalFields, 14, 14),
}};

constexpr int32_t LayoutBytes(std::span<const FieldRun> fields) {
  int32_t bytes = 0;
  for (const FieldRun& run : fields) bytes += run.count * (run.kind == kWord ? 4 : run.kind == kHalf ? 2 : 1);
  return bytes;
}

// Each row sits at its own index, a record layout covers its record to the
// last byte, and both orders name every lump once.
constexpr bool RowsAreConsistent() {
  bool load_taken[LEVEL_LUMP_COUNT] = {};
  bool write_taken[LEVEL_LUMP_COUNT] = {};
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    const LumpTable& row = kLumpTables[lump];
    if (row.index != lump) return false;
    if (!row.fields.empty() && LayoutBytes(row.fields) != row.record_size) return false;
    if (row.fields.empty() && row.record_size != 1) return false;
    if (row.load_step < 0 || row.load_step >= LEVEL_LUMP_COUNT || load_taken[row.load_step]) return false;
    if (row.write_step < 0 || row.write_step >= LEVEL_LUMP_COUNT || write_taken[row.write_step]) return false;
    load_taken[row.load_step] = write_taken[row.write_step] = true;
  }
  return true;
}
static_assert(RowsAreConsistent());

template <int LumpTable::*step>
constexpr std::array<int, LEVEL_LUMP_COUNT> OrderBy() {
  std::array<int, LEVEL_LUMP_COUNT> order{};
  for (const LumpTable& row : kLumpTables) order[static_cast<size_t>(row.*step)] = row.index;
  return order;
}
constexpr std::array<int, LEVEL_LUMP_COUNT> kLoadOrder = OrderBy<&LumpTable::load_step>();
constexpr std::array<int, LEVEL_LUMP_COUNT> kWriteOrder = OrderBy<&LumpTable::write_step>();

}  // namespace

const std::array<LumpTable, LEVEL_LUMP_COUNT>& LumpTables() { return kLumpTables; }

const LumpTable& LumpTableFor(int lump_index) {
  if (lump_index < 0 || lump_index >= LEVEL_LUMP_COUNT) {
    FatalError("LumpTableFor: %i is not a lump index (0 to %i)", lump_index, LEVEL_LUMP_COUNT - 1);
  }
  return kLumpTables[static_cast<size_t>(lump_index)];
}

const std::array<int, LEVEL_LUMP_COUNT>& LumpLoadOrder() { return kLoadOrder; }
const std::array<int, LEVEL_LUMP_COUNT>& LumpWriteOrder() { return kWriteOrder; }

namespace {
[[maybe_unused]] const bool reset_added = AddProcessStateReset(ClearLevelTables);
}  // namespace

void ClearLevelTables() {
  for (const LumpTable& table : kLumpTables) {
    int64_t records = table.count == nullptr ? table.capacity : std::clamp<int64_t>(*table.count, 0, table.capacity);
    std::memset(table.storage, 0, static_cast<size_t>(records) * static_cast<size_t>(table.record_size));
    if (table.count != nullptr) *table.count = 0;
  }
  DiscardTrailingBytes();
  DiscardCarriedLumps();
}
