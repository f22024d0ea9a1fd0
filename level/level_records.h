// The records of a compiled level file, laid out exactly as stored: packed,
// little-endian on disk. The header is 32-bit words: the magic, the version,
// then an offset and a length for each lump (forty words for nineteen lumps).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/vec3.h"

// Gives the structured records of a level file plain structs whose bytes in memory line up with
// the stored bytes, apart from byte order. No packing directive is used: the fields are ordered so
// that natural alignment leaves no gaps, and the assertions at the end stop the build if a checked
// size or offset drifts. A lump index picks an entry in the header's directory, and
// level_tables.cc pairs that same index with a table of records and the field layout used for byte
// order.
inline constexpr int32_t LEVEL_VERSION = 38;
// The first character lands in the lowest byte, so the word is 0x4B4C5654. Its top byte is below
// 0x80, which keeps the value positive in an int32_t.
inline constexpr int32_t LEVEL_MAGIC = 'T' | ('V' << 8) | ('L' << 16) | ('K' << 24);  // "TVLK" as a little-endian word

// The lumps, by their place in the header's directory.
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
// Derived from the last enumerator, so a lump added after LUMP_AREAPORTALS has to be named here
// instead. With 19 lumps the header size below comes to 4 * (2 + 2 * 19) = 160 bytes.
inline constexpr int LEVEL_LUMP_COUNT = LUMP_AREAPORTALS + 1;
inline constexpr int LEVEL_HEADER_SIZE = 4 * (2 + 2 * LEVEL_LUMP_COUNT);

struct LumpEntry {
  int32_t offset;
  int32_t length;
};

struct LevelHeader {
  int32_t magic;
  int32_t version;
  LumpEntry lumps[LEVEL_LUMP_COUNT];
};

struct LevelPlane {
  Vec3 normal;
  float distance;
  int32_t type;
};

struct LevelVertex {
  Vec3 point;
};

struct LevelNode {
  int32_t plane_index;
  int32_t children[2];
  int16_t mins[3];
  int16_t maxs[3];
  // Unsigned, so that 16 bits reach the whole faces table of 65536 entries; a signed half would
  // stop at 32767.
  uint16_t first_face;
  uint16_t face_count;
};

struct LevelTexInfo {
  Vec3 s_axis;
  float s_offset;
  Vec3 t_axis;
  float t_offset;
  int32_t surface_flags;
  int32_t surface_value;
  // The field takes 32 bytes whatever the name's length, and a name that fills it leaves no room
  // for a terminating zero.
  char texture_name[32];
  int32_t next_texinfo;
};

struct LevelFace {
  uint16_t plane_index;
  int16_t side;
  // Needs 32 bits: the edge tables hold 128000 and 256000 entries, more than a half can number.
  int32_t first_edge;
  int16_t edge_count;
  // A signed half is enough here, since the texinfo table ends at 8192 entries.
  int16_t texinfo;
  uint8_t light_styles[4];
  int32_t light_offset;
};

struct LevelLeaf {
  int32_t contents;
  int16_t cluster;
  int16_t area;
  int16_t mins[3];
  int16_t maxs[3];
  uint16_t first_leaf_face;
  uint16_t leaf_face_count;
  uint16_t first_leaf_brush;
  uint16_t leaf_brush_count;
};

struct LevelEdge {
  // Halves number 0 to 65535, which is exactly the capacity of the vertexes table. Raising that
  // capacity would need a wider field and so another file layout.
  uint16_t vertex_index[2];
};

struct LevelModel {
  Vec3 mins;
  Vec3 maxs;
  Vec3 origin;
  int32_t root_node;
  int32_t first_face;
  int32_t face_count;
};

struct LevelBrush {
  int32_t first_side;
  int32_t side_count;
  int32_t contents;
};

// Bit 15 of a brush's contents marks an area-portal brush.
inline constexpr int32_t PORTAL_CONTENTS_BIT = 0x8000;

struct LevelBrushSide {
  uint16_t plane_index;
  int16_t texinfo;
};

struct LevelArea {
  int32_t portal_count;
  int32_t first_portal;
};

struct LevelAreaPortal {
  int32_t portal_number;
  int32_t other_area;
};

struct LevelClusterOffsets {
  int32_t visible;
  int32_t audible;
};

// The visdata lump starts with a cluster count and that many offset pairs.
struct LevelVisHeader {
  int32_t cluster_count;
  // Declared with one pair, but cluster_count says how many really follow, so sizeof does not give
  // the size of this header. It takes 4 + 8 * cluster_count bytes: 28 for three clusters.
  LevelClusterOffsets cluster_offsets[1];
};

static_assert(sizeof(LumpEntry) == 8);
static_assert(sizeof(LevelHeader) == LEVEL_HEADER_SIZE);
static_assert(offsetof(LevelHeader, version) == 4 && offsetof(LevelHeader, lumps) == 8);

static_assert(sizeof(LevelPlane) == 20);
static_assert(offsetof(LevelPlane, distance) == 12 && offsetof(LevelPlane, type) == 16);

static_assert(sizeof(LevelVertex) == 12);

// The offsets add up from the fields before them: 4 for the plane, 8 for two children, then 6 for
// each set of bounds, which puts first_face at 24.
static_assert(sizeof(LevelNode) == 28);
static_assert(offsetof(LevelNode, children) == 4 && offsetof(LevelNode, mins) == 12);
static_assert(offsetof(LevelNode, maxs) == 18 && offsetof(LevelNode, first_face) == 24);
static_assert(offsetof(LevelNode, face_count) == 26);

static_assert(sizeof(LevelTexInfo) == 76);
static_assert(offsetof(LevelTexInfo, s_offset) == 12 && offsetof(LevelTexInfo, t_axis) == 16);
static_assert(offsetof(LevelTexInfo, t_offset) == 28 && offsetof(LevelTexInfo, surface_flags) == 32);
static_assert(offsetof(LevelTexInfo, surface_value) == 36);
static_assert(offsetof(LevelTexInfo, texture_name) == 40);
static_assert(offsetof(LevelTexInfo, next_texinfo) == 72);

static_assert(sizeof(LevelFace) == 20);
static_assert(offsetof(LevelFace, side) == 2 && offsetof(LevelFace, first_edge) == 4);
static_assert(offsetof(LevelFace, edge_count) == 8 && offsetof(LevelFace, texinfo) == 10);
static_assert(offsetof(LevelFace, light_styles) == 12 && offsetof(LevelFace, light_offset) == 16);

static_assert(sizeof(LevelLeaf) == 28);
static_assert(offsetof(LevelLeaf, cluster) == 4 && offsetof(LevelLeaf, area) == 6);
static_assert(offsetof(LevelLeaf, mins) == 8 && offsetof(LevelLeaf, maxs) == 14);
static_assert(offsetof(LevelLeaf, first_leaf_face) == 20 && offsetof(LevelLeaf, leaf_face_count) == 22);
static_assert(offsetof(LevelLeaf, first_leaf_brush) == 24 && offsetof(LevelLeaf, leaf_brush_count) == 26);

static_assert(sizeof(LevelEdge) == 4);

static_assert(sizeof(LevelModel) == 48);
static_assert(offsetof(LevelModel, maxs) == 12 && offsetof(LevelModel, origin) == 24);
static_assert(offsetof(LevelModel, root_node) == 36 && offsetof(LevelModel, first_face) == 40);
static_assert(offsetof(LevelModel, face_count) == 44);

static_assert(sizeof(LevelBrush) == 12);
static_assert(offsetof(LevelBrush, side_count) == 4 && offsetof(LevelBrush, contents) == 8);

static_assert(sizeof(LevelBrushSide) == 4);
static_assert(offsetof(LevelBrushSide, texinfo) == 2);

static_assert(sizeof(LevelArea) == 8 && sizeof(LevelAreaPortal) == 8);
static_assert(offsetof(LevelVisHeader, cluster_offsets) == 4);
