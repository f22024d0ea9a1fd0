// Builds levels for tests: typed records in, file bytes out (or straight into
// the level tables), and the records read back out of level files. The layout
// can be bent (lump order, directory entries, header words, trailing bytes) to
// make the malformed shapes that the loader must refuse. Bytes are encoded
// from the builder's own field table, never with the library's conversion.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "level/level_records.h"
#include "testing/record_fields.h"

struct TestLevel {
  std::string entities;
  std::vector<LevelPlane> planes;
  std::vector<LevelVertex> vertexes;
  std::vector<uint8_t> visdata;
  std::vector<LevelNode> nodes;
  std::vector<LevelTexInfo> texinfo;
  std::vector<LevelFace> faces;
  std::vector<uint8_t> lightdata;
  std::vector<LevelLeaf> leafs;
  std::vector<uint16_t> leaffaces;
  std::vector<uint16_t> leafbrushes;
  std::vector<LevelEdge> edges;
  std::vector<int32_t> surfedges;
  std::vector<LevelModel> models;
  std::vector<LevelBrush> brushes;
  std::vector<LevelBrushSide> brushsides;
  std::vector<uint8_t> reserved;
  std::vector<LevelArea> areas;
  std::vector<LevelAreaPortal> areaportals;

  // Raw bytes that replace a lump's typed records, for odd sizes.
  std::map<int, std::vector<uint8_t>> raw_lumps;

  int AddPlane(Vec3 normal, float distance, int32_t type = 0);
  int AddTexInfo(const std::string& name, Vec3 s_axis, float s_offset, Vec3 t_axis, float t_offset,
                 int32_t surface_flags = 0, int32_t surface_value = 0);
  // An axis-aligned box: six planes facing out (+x, -x, +y, -y, +z, -z) and
  // six sides, all with the same texinfo. Returns the brush number.
  int AddBoxBrush(Vec3 mins, Vec3 maxs, int32_t contents = 1, int16_t texinfo_index = 0);
  // The six sides of such a box, in that order, each with its own plane and
  // the texinfo that texinfo_for_side gives; not yet a brush.
  std::vector<LevelBrushSide> AddBoxSides(Vec3 mins, Vec3 maxs, const std::function<int16_t()>& texinfo_for_side);
  int AddBrush(const std::vector<LevelBrushSide>& sides, int32_t contents = 1);
  // A face on plane_index, facing the way the plane does (side 0) or the
  // other way (side 1), with these corners, its own vertexes and edges (every
  // other edge stored the other way round, so both signs of a surfedge are
  // walked) and the texinfo given; returns the face index.
  int AddFace(int plane_index, int16_t side, const std::vector<Vec3>& corners, int16_t texinfo_index = 0);
  // A leaf listing these brushes; returns the leaf index.
  int AddLeaf(const std::vector<uint16_t>& brush_numbers);
  int AddNode(int32_t child0, int32_t child1);
  // A model whose tree is a single leaf holding these brushes.
  int AddModel(const std::vector<uint16_t>& brush_numbers);
  int AddModelWithRoot(int32_t root_reference);
  // A visdata lump holding just a cluster table of cluster_count zero pairs.
  void SetClusterCount(int32_t cluster_count);
};

// The reference of leaf i in the tree encoding.
inline int32_t LeafReference(int leaf_index) { return -1 - leaf_index; }

// The records or bytes of one lump as a builder level holds them, in host
// order; an index that names no lump throws.
struct HostLump {
  const void* data;
  size_t bytes;
};
HostLump HostLumpFor(const TestLevel& level, int lump_index);

// A texture projection record; the name is cut at 32 bytes (without a
// terminating zero when it fills them) and next_texinfo is -1.
LevelTexInfo TexInfoRecord(const std::string& name, Vec3 s_axis, float s_offset, Vec3 t_axis, float t_offset,
                           int32_t surface_flags = 0, int32_t surface_value = 0);

// Puts the level into the process-wide tables in host order, as loading its
// file would, after clearing them; for unit tests of the code that reads the
// tables. Throws when a lump is given as raw bytes or exceeds its table.
void LoadIntoTables(const TestLevel& level);

struct LevelLayout {
  std::vector<int> lump_order;  // file order of the lumps; empty: index order
  int32_t magic = LEVEL_MAGIC;
  int32_t version = LEVEL_VERSION;
  std::map<int, LumpEntry> directory_overrides;  // replace entries after layout
  std::vector<uint8_t> trailing_bytes;
  int32_t truncate_to = -1;  // cut the file to this many bytes
};

std::vector<uint8_t> BuildLevelFile(const TestLevel& level, const LevelLayout& layout = {});

// Raw little-endian words, for assembling bytes by hand.
void AppendLittle32(std::vector<uint8_t>& bytes, int32_t value);
int32_t ReadLittle32(const std::vector<uint8_t>& bytes, size_t offset);

// The directory entry and the bytes of one lump of a level file, read through
// its little-endian directory; a lump outside the file throws.
LumpEntry LumpEntryOf(const std::vector<uint8_t>& file, int lump_index);
std::vector<uint8_t> LumpOf(const std::vector<uint8_t>& file, int lump_index);

// The records of one lump of a level file in host byte order, the way the
// loader would hold them (the file is little-endian on every host).
template <typename Record>
std::vector<Record> LumpRecordsOf(const std::vector<uint8_t>& file, int lump_index) {
  std::vector<uint8_t> bytes = LumpOf(file, lump_index);
  std::vector<Record> records(bytes.size() / sizeof(Record));
  bytes.resize(records.size() * sizeof(Record));
  if (!records.empty()) DecodeRecords(lump_index, bytes, records.data());
  return records;
}
