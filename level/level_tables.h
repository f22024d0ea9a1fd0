// The process-wide tables that hold one level in memory: for each lump one
// fixed-capacity, zero-filled array, named after its lump word, and its count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "level/level_records.h"

// One lump's table: its records in storage of a fixed capacity, zero at
// process start, and how many of them the level uses (bytes, for a byte
// lump). Lump 16 leaves its count unused: its table is read whole and never
// written.
template <typename Record, int Capacity, size_t Alignment = alignof(Record)>
struct LumpStorage {
  alignas(Alignment) std::array<Record, Capacity> records;
  int32_t count;
};

// Each lump's capacity, its storage, and the names the system gives its
// records and their count.
inline constexpr int MAX_MAP_ENTDATA = 262144;
inline LumpStorage<char, MAX_MAP_ENTDATA> entdata_lump;
inline constexpr auto& entdata = entdata_lump.records;
inline constexpr auto& entdata_size = entdata_lump.count;

inline constexpr int MAX_MAP_PLANES = 65536;
inline LumpStorage<LevelPlane, MAX_MAP_PLANES> planes_lump;
inline constexpr auto& planes = planes_lump.records;
inline constexpr auto& num_planes = planes_lump.count;

inline constexpr int MAX_MAP_VERTEXES = 65536;
inline LumpStorage<LevelVertex, MAX_MAP_VERTEXES> vertexes_lump;
inline constexpr auto& vertexes = vertexes_lump.records;
inline constexpr auto& num_vertexes = vertexes_lump.count;

// The visibility table is byte storage that starts with a LevelVisHeader, so
// it is kept aligned for the header's 32-bit words.
inline constexpr int MAX_MAP_VISDATA = 1048576;
inline LumpStorage<uint8_t, MAX_MAP_VISDATA, alignof(LevelVisHeader)> visdata_lump;
inline constexpr auto& visdata = visdata_lump.records;
inline constexpr auto& visdata_size = visdata_lump.count;

inline constexpr int MAX_MAP_NODES = 65536;
inline LumpStorage<LevelNode, MAX_MAP_NODES> nodes_lump;
inline constexpr auto& nodes = nodes_lump.records;
inline constexpr auto& num_nodes = nodes_lump.count;

inline constexpr int MAX_MAP_TEXINFO = 8192;
inline LumpStorage<LevelTexInfo, MAX_MAP_TEXINFO> texinfo_lump;
inline constexpr auto& texinfo = texinfo_lump.records;
inline constexpr auto& num_texinfo = texinfo_lump.count;

inline constexpr int MAX_MAP_FACES = 65536;
inline LumpStorage<LevelFace, MAX_MAP_FACES> faces_lump;
inline constexpr auto& faces = faces_lump.records;
inline constexpr auto& num_faces = faces_lump.count;

inline constexpr int MAX_MAP_LIGHTDATA = 3145728;
inline LumpStorage<uint8_t, MAX_MAP_LIGHTDATA> lightdata_lump;
inline constexpr auto& lightdata = lightdata_lump.records;
inline constexpr auto& lightdata_size = lightdata_lump.count;

inline constexpr int MAX_MAP_LEAFS = 65536;
inline LumpStorage<LevelLeaf, MAX_MAP_LEAFS> leafs_lump;
inline constexpr auto& leafs = leafs_lump.records;
inline constexpr auto& num_leafs = leafs_lump.count;

inline constexpr int MAX_MAP_LEAFFACES = 65536;
inline LumpStorage<uint16_t, MAX_MAP_LEAFFACES> leaffaces_lump;
inline constexpr auto& leaffaces = leaffaces_lump.records;
inline constexpr auto& num_leaf_faces = leaffaces_lump.count;

inline constexpr int MAX_MAP_LEAFBRUSHES = 65536;
inline LumpStorage<uint16_t, MAX_MAP_LEAFBRUSHES> leafbrushes_lump;
inline constexpr auto& leafbrushes = leafbrushes_lump.records;
inline constexpr auto& num_leaf_brushes = leafbrushes_lump.count;

inline constexpr int MAX_MAP_EDGES = 128000;
inline LumpStorage<LevelEdge, MAX_MAP_EDGES> edges_lump;
inline constexpr auto& edges = edges_lump.records;
inline constexpr auto& num_edges = edges_lump.count;

inline constexpr int MAX_MAP_SURFEDGES = 256000;
inline LumpStorage<int32_t, MAX_MAP_SURFEDGES> surfedges_lump;
inline constexpr auto& surfedges = surfedges_lump.records;
inline constexpr auto& num_surf_edges = surfedges_lump.count;

inline constexpr int MAX_MAP_MODELS = 1024;
inline LumpStorage<LevelModel, MAX_MAP_MODELS> models_lump;
inline constexpr auto& models = models_lump.records;
inline constexpr auto& num_models = models_lump.count;

inline constexpr int MAX_MAP_BRUSHES = 8192;
inline LumpStorage<LevelBrush, MAX_MAP_BRUSHES> brushes_lump;
inline constexpr auto& brushes = brushes_lump.records;
inline constexpr auto& num_brushes = brushes_lump.count;

inline constexpr int MAX_MAP_BRUSHSIDES = 65536;
inline LumpStorage<LevelBrushSide, MAX_MAP_BRUSHSIDES> brushsides_lump;
inline constexpr auto& brushsides = brushsides_lump.records;
inline constexpr auto& num_brush_sides = brushsides_lump.count;

inline constexpr int MAX_MAP_RESERVED = 256;
inline LumpStorage<uint8_t, MAX_MAP_RESERVED> reserved_lump;
inline constexpr auto& reserved = reserved_lump.records;

inline constexpr int MAX_MAP_AREAS = 256;
inline LumpStorage<LevelArea, MAX_MAP_AREAS> areas_lump;
inline constexpr auto& areas = areas_lump.records;
inline constexpr auto& num_areas = areas_lump.count;

inline constexpr int MAX_MAP_AREAPORTALS = 1024;
inline LumpStorage<LevelAreaPortal, MAX_MAP_AREAPORTALS> areaportals_lump;
inline constexpr auto& areaportals = areaportals_lump.records;
inline constexpr auto& num_area_portals = areaportals_lump.count;

// How the fields of a record are stored, for byte order: runs of 32-bit
// integers, of 32-bit floats, of 16-bit halves, or of bytes that are kept as
// they are (texture names, light styles).
enum class FieldKind : uint8_t { kWord, kFloat, kHalf, kBytes };
struct FieldRun {
  FieldKind kind;
  uint8_t count;  // words, floats, halves or bytes in the run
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
