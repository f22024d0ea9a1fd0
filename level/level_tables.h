// The process-wide tables that hold one level in memory: one fixed-capacity,
// zero-filled array per lump, named after its lump word, and its count.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "level/level_records.h"

enum LumpIndex : int {
  LUMP_ENTITIES = 0,
  LUMP_PLANES = 1,
  LUMP_VERTEXES = 2,
  LUMP_VISIBILITY = 3,
  LUMP_NODES = 4,
  LUMP_TEXINFO = 5,
  LUMP_FACES = 6,
  LUMP_LIGHTING = 7,
  LUMP_LEAFS = 8,
  LUMP_LEAFFACES = 9,
  LUMP_LEAFBRUSHES = 10,
  LUMP_EDGES = 11,
  LUMP_SURFEDGES = 12,
  LUMP_MODELS = 13,
  LUMP_BRUSHES = 14,
  LUMP_BRUSHSIDES = 15,
  LUMP_RESERVED = 16,
  LUMP_AREAS = 17,
  LUMP_AREAPORTALS = 18,
};

inline constexpr int MAX_MAP_ENTDATA = 262144;
inline constexpr int MAX_MAP_PLANES = 65536;
inline constexpr int MAX_MAP_VERTEXES = 65536;
inline constexpr int MAX_MAP_VISDATA = 1048576;
inline constexpr int MAX_MAP_NODES = 65536;
inline constexpr int MAX_MAP_TEXINFO = 8192;
inline constexpr int MAX_MAP_FACES = 65536;
inline constexpr int MAX_MAP_LIGHTDATA = 3145728;
inline constexpr int MAX_MAP_LEAFS = 65536;
inline constexpr int MAX_MAP_LEAFFACES = 65536;
inline constexpr int MAX_MAP_LEAFBRUSHES = 65536;
inline constexpr int MAX_MAP_EDGES = 128000;
inline constexpr int MAX_MAP_SURFEDGES = 256000;
inline constexpr int MAX_MAP_MODELS = 1024;
inline constexpr int MAX_MAP_BRUSHES = 8192;
inline constexpr int MAX_MAP_BRUSHSIDES = 65536;
inline constexpr int MAX_MAP_RESERVED = 256;
inline constexpr int MAX_MAP_AREAS = 256;
inline constexpr int MAX_MAP_AREAPORTALS = 1024;

// The visibility table is byte storage that starts with a LevelVisHeader, so
// it is kept aligned for the header's 32-bit words.
struct alignas(4) VisDataStorage : std::array<uint8_t, MAX_MAP_VISDATA> {};

extern std::array<char, MAX_MAP_ENTDATA> entdata;
extern std::array<LevelPlane, MAX_MAP_PLANES> planes;
extern std::array<LevelVertex, MAX_MAP_VERTEXES> vertexes;
extern VisDataStorage visdata;
extern std::array<LevelNode, MAX_MAP_NODES> nodes;
extern std::array<LevelTexInfo, MAX_MAP_TEXINFO> texinfo;
extern std::array<LevelFace, MAX_MAP_FACES> faces;
extern std::array<uint8_t, MAX_MAP_LIGHTDATA> lightdata;
extern std::array<LevelLeaf, MAX_MAP_LEAFS> leafs;
extern std::array<uint16_t, MAX_MAP_LEAFFACES> leaffaces;
extern std::array<uint16_t, MAX_MAP_LEAFBRUSHES> leafbrushes;
extern std::array<LevelEdge, MAX_MAP_EDGES> edges;
extern std::array<int32_t, MAX_MAP_SURFEDGES> surfedges;
extern std::array<LevelModel, MAX_MAP_MODELS> models;
extern std::array<LevelBrush, MAX_MAP_BRUSHES> brushes;
extern std::array<LevelBrushSide, MAX_MAP_BRUSHSIDES> brushsides;
extern std::array<uint8_t, MAX_MAP_RESERVED> reserved;
extern std::array<LevelArea, MAX_MAP_AREAS> areas;
extern std::array<LevelAreaPortal, MAX_MAP_AREAPORTALS> areaportals;

extern int32_t entdata_size;
extern int32_t num_planes;
extern int32_t num_vertexes;
extern int32_t visdata_size;
extern int32_t num_nodes;
extern int32_t num_texinfo;
extern int32_t num_faces;
extern int32_t lightdata_size;
extern int32_t num_leafs;
extern int32_t num_leaf_faces;
extern int32_t num_leaf_brushes;
extern int32_t num_edges;
extern int32_t num_surf_edges;
extern int32_t num_models;
extern int32_t num_brushes;
extern int32_t num_brush_sides;
extern int32_t num_areas;
extern int32_t num_area_portals;

// How the fields of a record are stored, for byte order: runs of 32-bit
// words (integers and floats turn alike), of 16-bit halves, or of bytes that
// are kept as they are (texture names, light styles).
enum class FieldKind : uint8_t { kWord, kHalf, kBytes };
struct FieldRun {
  FieldKind kind;
  uint8_t count;  // words, halves or bytes in the run
};

// Everything the loader, the writer and the byte-order converter know about
// one lump, so that adding a lump is one row of one table.
struct LumpTable {
  int index;
  const char* name;  // the lump word, used in messages
  void* storage;
  int32_t record_size;
  int32_t capacity;  // in records
  int32_t* count;    // records in use (bytes for byte lumps); null for lump 16
  std::span<const FieldRun> fields;  // the record's layout; empty for byte lumps
  int load_step;   // the loader checks the directory in this order, which decides the lump a fault names
  int write_step;  // the writer puts the lumps after the header in this order
  bool written_empty;  // lump 16: its bytes are never written
};

// The lumps in index order.
const std::array<LumpTable, LEVEL_LUMP_COUNT>& LumpTables();

// One lump by its index; an index that names no lump stops the run.
const LumpTable& LumpTableFor(int lump_index);

// Lump indices in the loader's checking order and in the writer's order.
const std::array<int, LEVEL_LUMP_COUNT>& LumpLoadOrder();
const std::array<int, LEVEL_LUMP_COUNT>& LumpWriteOrder();

// A set of lumps, for saying which of them a program reads.
class LumpSet {
 public:
  constexpr LumpSet() = default;
  constexpr LumpSet(std::initializer_list<int> lumps) {
    for (int lump : lumps) bits_ |= uint32_t{1} << lump;
  }
  static constexpr LumpSet Every() {
    LumpSet every;
    every.bits_ = (uint32_t{1} << LEVEL_LUMP_COUNT) - 1;
    return every;
  }
  constexpr LumpSet Without(int lump) const {
    LumpSet rest = *this;
    if (lump >= 0 && lump < LEVEL_LUMP_COUNT) rest.bits_ &= ~(uint32_t{1} << lump);
    return rest;
  }
  constexpr bool Has(int lump) const { return lump >= 0 && lump < LEVEL_LUMP_COUNT && (bits_ >> lump & 1) != 0; }

 private:
  uint32_t bits_ = 0;
};

// Clears what the last level used of every table, and every count, back to
// the state at process start, and releases the bytes kept beside the tables.
// The loader fills no table past the count it sets (lump 16, which has none,
// is small and cleared whole), and storage past a count stays zero, so a
// reset costs what the run used. ResetProcessState calls it; the level
// library's own tests call it between levels.
void ClearLevelTables();
