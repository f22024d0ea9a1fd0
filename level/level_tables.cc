#include "level/level_tables.h"

#include <cstring>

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

template <typename Table>
LumpTable Describe(const char* name, Table& table, int32_t* count) {
  return {name, table.data(), static_cast<int32_t>(sizeof(table[0])), static_cast<int32_t>(table.size()), count};
}

}  // namespace

LumpTable LumpTableFor(int lump_index) {
  switch (lump_index) {
    case LUMP_ENTITIES: return Describe("entdata", entdata, &entdata_size);
    case LUMP_PLANES: return Describe("planes", planes, &num_planes);
    case LUMP_VERTEXES: return Describe("vertexes", vertexes, &num_vertexes);
    case LUMP_VISIBILITY: return Describe("visdata", visdata, &visdata_size);
    case LUMP_NODES: return Describe("nodes", nodes, &num_nodes);
    case LUMP_TEXINFO: return Describe("texinfo", texinfo, &num_texinfo);
    case LUMP_FACES: return Describe("faces", faces, &num_faces);
    case LUMP_LIGHTING: return Describe("lightdata", lightdata, &lightdata_size);
    case LUMP_LEAFS: return Describe("leafs", leafs, &num_leafs);
    case LUMP_LEAFFACES: return Describe("leaffaces", leaffaces, &num_leaf_faces);
    case LUMP_LEAFBRUSHES: return Describe("leafbrushes", leafbrushes, &num_leaf_brushes);
    case LUMP_EDGES: return Describe("edges", edges, &num_edges);
    case LUMP_SURFEDGES: return Describe("surfedges", surfedges, &num_surf_edges);
    case LUMP_MODELS: return Describe("models", models, &num_models);
    case LUMP_BRUSHES: return Describe("brushes", brushes, &num_brushes);
    case LUMP_BRUSHSIDES: return Describe("brushsides", brushsides, &num_brush_sides);
    case LUMP_RESERVED: return Describe("reserved", reserved, nullptr);
    case LUMP_AREAS: return Describe("areas", areas, &num_areas);
    default: return Describe("areaportals", areaportals, &num_area_portals);
  }
}

void ClearLevelTables() {
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    LumpTable table = LumpTableFor(lump);
    std::memset(table.storage, 0, static_cast<size_t>(table.record_size) * table.capacity);
    if (table.count != nullptr) *table.count = 0;
  }
  DiscardTrailingBytes();
}

