/*
 * Collects typed records in host order, then turns them into level file bytes or copies them into
 * the process-wide tables. Records refer to each other by index, so a level is built up from
 * planes to sides, brushes, leafs and models. Both outputs fetch typed lumps through the same
 * switch; the file path encodes them little-endian, while the table path copies them as they are
 * and then converts the cluster table. The reading functions go the other way, through the
 * directory of a finished file.
 */
#include "testing/level_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "level/level_tables.h"

int TestLevel::AddPlane(Vec3 normal, float distance, int32_t type) {
  planes.push_back({normal, distance, type});
  return static_cast<int>(planes.size()) - 1;
}

LevelTexInfo TexInfoRecord(const std::string& name, Vec3 s_axis, float s_offset, Vec3 t_axis, float t_offset,
                           int32_t surface_flags, int32_t surface_value) {
  LevelTexInfo info{};
  info.s_axis = s_axis;
  info.s_offset = s_offset;
  info.t_axis = t_axis;
  info.t_offset = t_offset;
  info.surface_flags = surface_flags;
  info.surface_value = surface_value;
  std::memcpy(info.texture_name, name.data(), std::min(name.size(), sizeof info.texture_name));
  info.next_texinfo = -1;
  return info;
}

int TestLevel::AddTexInfo(const std::string& name, Vec3 s_axis, float s_offset, Vec3 t_axis, float t_offset,
                          int32_t surface_flags, int32_t surface_value) {
  texinfo.push_back(TexInfoRecord(name, s_axis, s_offset, t_axis, t_offset, surface_flags, surface_value));
  return static_cast<int>(texinfo.size()) - 1;
}

int TestLevel::AddBrush(const std::vector<LevelBrushSide>& sides, int32_t contents) {
  // The first side's index has to be taken before the sides are appended: with 12 sides present, a
  // box brush gets first 12 and count 6.
  LevelBrush brush{static_cast<int32_t>(brushsides.size()), static_cast<int32_t>(sides.size()), contents};
  brushsides.insert(brushsides.end(), sides.begin(), sides.end());
  brushes.push_back(brush);
  return static_cast<int>(brushes.size()) - 1;
}

std::vector<LevelBrushSide> TestLevel::AddBoxSides(Vec3 mins, Vec3 maxs,
                                                   const std::function<int16_t()>& texinfo_for_side) {
  std::vector<LevelBrushSide> sides;
  auto side = [&](Vec3 normal, float distance) {
    sides.push_back({static_cast<uint16_t>(AddPlane(normal, distance)), texinfo_for_side()});
  };
  side({1, 0, 0}, maxs.x);
  // A plane facing down an axis has the negated bound as its distance: mins.x = -16 gives normal
  // (-1, 0, 0) and distance 16.
  side({-1, 0, 0}, -mins.x);
  side({0, 1, 0}, maxs.y);
  side({0, -1, 0}, -mins.y);
  side({0, 0, 1}, maxs.z);
  side({0, 0, -1}, -mins.z);
  return sides;
}

int TestLevel::AddBoxBrush(Vec3 mins, Vec3 maxs, int32_t contents, int16_t texinfo_index) {
  return AddBrush(AddBoxSides(mins, maxs, [texinfo_index] { return texinfo_index; }), contents);
}

int TestLevel::AddFace(int plane_index, int16_t side, const std::vector<Vec3>& corners, int16_t texinfo_index) {
  LevelFace face{};
  face.plane_index = static_cast<uint16_t>(plane_index);
  face.side = side;
  face.first_edge = static_cast<int32_t>(surfedges.size());
  face.edge_count = static_cast<int16_t>(corners.size());
  face.texinfo = texinfo_index;
  uint16_t first_vertex = static_cast<uint16_t>(vertexes.size());
  for (const Vec3& corner : corners) vertexes.push_back({corner});
  for (size_t i = 0; i < corners.size(); ++i) {
    uint16_t a = static_cast<uint16_t>(first_vertex + i);
    uint16_t b = static_cast<uint16_t>(first_vertex + (i + 1) % corners.size());
    // Four corners in an empty level give surfedges 0, -1, 2, -3 and edges (0,1), (2,1), (2,3),
    // (0,3). A negative number means that the edge is walked from its second vertex to its first.
    // An odd i has at least one edge before it, so edge 0, which cannot carry a sign, is never
    // stored reversed.
    if (i % 2 == 0) {
      surfedges.push_back(static_cast<int32_t>(edges.size()));
      edges.push_back({{a, b}});
    } else {
      surfedges.push_back(-static_cast<int32_t>(edges.size()));
      edges.push_back({{b, a}});
    }
  }
  faces.push_back(face);
  return static_cast<int>(faces.size()) - 1;
}

int TestLevel::AddLeaf(const std::vector<uint16_t>& brush_numbers) {
  LevelLeaf leaf{};
  leaf.contents = 1;
  leaf.first_leaf_brush = static_cast<uint16_t>(leafbrushes.size());
  leaf.leaf_brush_count = static_cast<uint16_t>(brush_numbers.size());
  leafbrushes.insert(leafbrushes.end(), brush_numbers.begin(), brush_numbers.end());
  leafs.push_back(leaf);
  return static_cast<int>(leafs.size()) - 1;
}

int TestLevel::AddNode(int32_t child0, int32_t child1) {
  LevelNode node{};
  node.children[0] = child0;
  node.children[1] = child1;
  nodes.push_back(node);
  return static_cast<int>(nodes.size()) - 1;
}

int TestLevel::AddModel(const std::vector<uint16_t>& brush_numbers) {
  return AddModelWithRoot(LeafReference(AddLeaf(brush_numbers)));
}

int TestLevel::AddModelWithRoot(int32_t root_reference) {
  LevelModel model{};
  model.root_node = root_reference;
  models.push_back(model);
  return static_cast<int>(models.size()) - 1;
}

void TestLevel::SetClusterCount(int32_t cluster_count) {
  visdata.clear();
  std::vector<uint8_t> bytes;
  AppendLittle32(bytes, cluster_count);
  // A count word and eight bytes per cluster: 3 clusters take 28 bytes. A negative count stays in
  // the word but gets no pairs, so the lump is 4 bytes long.
  bytes.resize(4 + 8 * static_cast<size_t>(std::max(cluster_count, 0)), 0);
  visdata = bytes;
}

namespace {

template <typename Record>
HostLump HostLumpOf(const std::vector<Record>& records) {
  // Points into the level's own vector, so it is valid only until that vector changes or the level
  // goes away.
  return {records.data(), records.size() * sizeof(Record)};
}
HostLump HostLumpOf(const std::string& text) { return {text.data(), text.size()}; }

}  // namespace

// The one place that ties a lump index to the builder's member for it.
HostLump HostLumpFor(const TestLevel& level, int lump_index) {
  switch (lump_index) {
    case LUMP_ENTITIES: return HostLumpOf(level.entities);
    case LUMP_PLANES: return HostLumpOf(level.planes);
    case LUMP_VERTEXES: return HostLumpOf(level.vertexes);
    case LUMP_VISIBILITY: return HostLumpOf(level.visdata);
    case LUMP_NODES: return HostLumpOf(level.nodes);
    case LUMP_TEXINFO: return HostLumpOf(level.texinfo);
    case LUMP_FACES: return HostLumpOf(level.faces);
    case LUMP_LIGHTING: return HostLumpOf(level.lightdata);
    case LUMP_LEAFS: return HostLumpOf(level.leafs);
    case LUMP_LEAFFACES: return HostLumpOf(level.leaffaces);
    case LUMP_LEAFBRUSHES: return HostLumpOf(level.leafbrushes);
    case LUMP_EDGES: return HostLumpOf(level.edges);
    case LUMP_SURFEDGES: return HostLumpOf(level.surfedges);
    case LUMP_MODELS: return HostLumpOf(level.models);
    case LUMP_BRUSHES: return HostLumpOf(level.brushes);
    case LUMP_BRUSHSIDES: return HostLumpOf(level.brushsides);
    case LUMP_RESERVED: return HostLumpOf(level.reserved);
    case LUMP_AREAS: return HostLumpOf(level.areas);
    case LUMP_AREAPORTALS: return HostLumpOf(level.areaportals);
    default: throw std::out_of_range("lump " + std::to_string(lump_index) + " is not a lump of a level");
  }
}

namespace {

std::vector<uint8_t> LumpBytes(const TestLevel& level, int lump_index) {
  auto raw = level.raw_lumps.find(lump_index);
  // Raw bytes win over typed records and go into the file as they are, without encoding.
  if (raw != level.raw_lumps.end()) return raw->second;
  HostLump host = HostLumpFor(level, lump_index);
  const auto* bytes = static_cast<const uint8_t*>(host.data);
  if (RecordFieldWidths(lump_index).empty()) return {bytes, bytes + host.bytes};
  return EncodeRecords(lump_index, host.data, host.bytes / RecordSize(lump_index));
}

void PutLittle32(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  // Shifting an unsigned copy gives the same bytes on every host: 0x01020304 is stored as 04 03 02
  // 01. The four bytes must already exist, which is why AppendLittle32 grows the vector first.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

}  // namespace

void AppendLittle32(std::vector<uint8_t>& bytes, int32_t value) {
  bytes.resize(bytes.size() + 4);
  PutLittle32(bytes, bytes.size() - 4, value);
}

int32_t ReadLittle32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
  return static_cast<int32_t>(value);
}

LumpEntry LumpEntryOf(const std::vector<uint8_t>& file, int lump_index) {
  // Two header words come first, then eight bytes per lump: lump 2 has its offset at byte 24 and
  // its length at byte 28.
  return {ReadLittle32(file, 8 + 8 * static_cast<size_t>(lump_index)),
          ReadLittle32(file, 12 + 8 * static_cast<size_t>(lump_index))};
}

std::vector<uint8_t> LumpOf(const std::vector<uint8_t>& file, int lump_index) {
  LumpEntry entry = LumpEntryOf(file, lump_index);
  // The signs are tested first, since a negative number would turn huge in size_t; the sum of two
  // non-negative 32-bit numbers cannot wrap there.
  if (entry.offset < 0 || entry.length < 0 || static_cast<size_t>(entry.offset) + entry.length > file.size()) {
    throw std::out_of_range("lump " + std::to_string(lump_index) + " lies outside the file");
  }
  return {file.begin() + entry.offset, file.begin() + entry.offset + entry.length};
}

std::vector<uint8_t> BuildLevelFile(const TestLevel& level, const LevelLayout& layout) {
  std::vector<int> order = layout.lump_order;
  if (order.empty()) {
    for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) order.push_back(lump);
  }
  std::vector<uint8_t> file(LEVEL_HEADER_SIZE, 0);
  PutLittle32(file, 0, layout.magic);
  PutLittle32(file, 4, layout.version);
  for (int lump : order) {
    std::vector<uint8_t> bytes = LumpBytes(level, lump);
    // The offset is the file's size before the lump goes in. The length leaves out the zeros that
    // pad the file to a multiple of four, so a 5-byte lump is entered as 5.
    PutLittle32(file, 8 + 8 * lump, static_cast<int32_t>(file.size()));
    PutLittle32(file, 12 + 8 * lump, static_cast<int32_t>(bytes.size()));
    file.insert(file.end(), bytes.begin(), bytes.end());
    while (file.size() % 4 != 0) file.push_back(0);
  }
  for (const auto& [lump, entry] : layout.directory_overrides) {
    PutLittle32(file, 8 + 8 * lump, entry.offset);
    PutLittle32(file, 12 + 8 * lump, entry.length);
  }
  file.insert(file.end(), layout.trailing_bytes.begin(), layout.trailing_bytes.end());
  // Comes last, so the cut applies to trailing bytes too; 0 gives an empty file and a negative
  // number leaves it whole.
  if (layout.truncate_to >= 0) file.resize(static_cast<size_t>(layout.truncate_to));
  return file;
}

namespace {

// The cluster table at the start of the visibility lump is stored
// little-endian in the builder's bytes and in host order in the tables.
void CopyClusterTableToHostOrder(const std::vector<uint8_t>& visdata_bytes) {
  if (visdata_bytes.size() < 4) return;
  int32_t cluster_count = ReadLittle32(visdata_bytes, 0);
  size_t words = 1 + 2 * static_cast<size_t>(std::max(cluster_count, 0));
  // Two bounds: the table's own words, 5 for 2 clusters, and the bytes there are, so a count too
  // large for the lump converts just the whole words present. Bytes after the table stay as
  // copied.
  for (size_t word = 0; word < words && 4 * word + 4 <= visdata_bytes.size(); ++word) {
    int32_t value = ReadLittle32(visdata_bytes, 4 * word);
    std::memcpy(visdata.data() + 4 * word, &value, 4);
  }
}

}  // namespace

void LoadIntoTables(const TestLevel& level) {
  // HostLumpFor does not look at raw_lumps, so without this check such bytes would be silently
  // ignored.
  if (!level.raw_lumps.empty()) throw std::invalid_argument("LoadIntoTables takes typed records only");
  ClearLevelTables();
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    const LumpTable& table = LumpTableFor(lump);
    HostLump host = HostLumpFor(level, lump);
    // Checked before the copy, which would otherwise run past the table. Lumps with a lower index
    // are already loaded when this throws.
    if (host.bytes > static_cast<size_t>(table.capacity) * static_cast<size_t>(table.record_size)) {
      throw std::length_error(std::string("the ") + table.name + " lump does not fit its table");
    }
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (host.bytes > 0) std::memcpy(table.storage, host.data, host.bytes);
    if (table.count != nullptr) *table.count = static_cast<int32_t>(host.bytes / static_cast<size_t>(table.record_size));
  }
  // Has to follow the loop, which copies the builder's little-endian bytes into the table.
  CopyClusterTableToHostOrder(level.visdata);
}
