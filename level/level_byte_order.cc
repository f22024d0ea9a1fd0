#include "level/level_byte_order.h"

#include <cstddef>
#include <cstring>

#include "common/fatal_error.h"
#include "level/level_tables.h"

namespace {

template <typename Order>
struct FieldConverter {
  static void Convert(float& value) { value = Order::Float(value); }
  static void Convert(int32_t& value) { value = Order::Int32(value); }
  static void Convert(int16_t& value) { value = static_cast<int16_t>(Order::Int16(value)); }
  static void Convert(uint16_t& value) {
    value = static_cast<uint16_t>(Order::Int16(static_cast<int16_t>(value)));
  }
  static void Convert(Vec3& value) {
    Convert(value.x);
    Convert(value.y);
    Convert(value.z);
  }
  template <typename T, size_t N>
  static void Convert(T (&values)[N]) {
    for (T& value : values) Convert(value);
  }

  static void Convert(LevelPlane& plane) {
    Convert(plane.normal);
    Convert(plane.distance);
    Convert(plane.type);
  }
  static void Convert(LevelVertex& vertex) { Convert(vertex.point); }
  static void Convert(LevelNode& node) {
    Convert(node.plane_index);
    Convert(node.children);
    Convert(node.mins);
    Convert(node.maxs);
    Convert(node.first_face);
    Convert(node.face_count);
  }
  static void Convert(LevelTexInfo& info) {
    Convert(info.s_axis);
    Convert(info.s_offset);
    Convert(info.t_axis);
    Convert(info.t_offset);
    Convert(info.surface_flags);
    Convert(info.surface_value);
    Convert(info.next_texinfo);
  }
  static void Convert(LevelFace& face) {
    Convert(face.plane_index);
    Convert(face.side);
    Convert(face.first_edge);
    Convert(face.edge_count);
    Convert(face.texinfo);
    Convert(face.light_offset);
  }
  static void Convert(LevelLeaf& leaf) {
    Convert(leaf.contents);
    Convert(leaf.cluster);
    Convert(leaf.area);
    Convert(leaf.mins);
    Convert(leaf.maxs);
    Convert(leaf.first_leaf_face);
    Convert(leaf.leaf_face_count);
    Convert(leaf.first_leaf_brush);
    Convert(leaf.leaf_brush_count);
  }
  static void Convert(LevelEdge& edge) { Convert(edge.vertex_index); }
  static void Convert(LevelModel& model) {
    Convert(model.mins);
    Convert(model.maxs);
    Convert(model.origin);
    Convert(model.root_node);
    Convert(model.first_face);
    Convert(model.face_count);
  }
  static void Convert(LevelBrush& brush) {
    Convert(brush.first_side);
    Convert(brush.side_count);
    Convert(brush.contents);
  }
  static void Convert(LevelBrushSide& side) {
    Convert(side.plane_index);
    Convert(side.texinfo);
  }
  static void Convert(LevelArea& area) {
    Convert(area.portal_count);
    Convert(area.first_portal);
  }
  static void Convert(LevelAreaPortal& portal) {
    Convert(portal.portal_number);
    Convert(portal.other_area);
  }
};

// The visibility header is read through a copy: the byte table gives no
// alignment promise beyond its own, and the copy keeps aliasing rules plain.
int32_t ReadVisWord(int32_t index) {
  int32_t word;
  std::memcpy(&word, visdata.data() + 4 * static_cast<size_t>(index), sizeof word);
  return word;
}

void WriteVisWord(int32_t index, int32_t word) {
  std::memcpy(visdata.data() + 4 * static_cast<size_t>(index), &word, sizeof word);
}

// The most offset pairs that fit in the table after the cluster count.
constexpr int32_t kMaxClusters = static_cast<int32_t>(
    (MAX_MAP_VISDATA - offsetof(LevelVisHeader, cluster_offsets)) / sizeof(LevelClusterOffsets));

template <typename Order>
void ConvertVisHeader(bool to_file_order) {
  int32_t stored = ReadVisWord(0);
  int32_t cluster_count = to_file_order ? stored : Order::Int32(stored);
  if (cluster_count > kMaxClusters) {
    FatalError("ConvertLevelByteOrder: visdata cluster_count %i needs %lld bytes, more than the %i the table holds",
               cluster_count, 4 + 8LL * cluster_count, MAX_MAP_VISDATA);
  }
  WriteVisWord(0, Order::Int32(stored));
  for (int32_t pair = 0; pair < cluster_count; ++pair) {
    WriteVisWord(1 + 2 * pair, Order::Int32(ReadVisWord(1 + 2 * pair)));
    WriteVisWord(2 + 2 * pair, Order::Int32(ReadVisWord(2 + 2 * pair)));
  }
}

}  // namespace

template <typename Order>
void ConvertLumpRecordsWith(int lump_index, void* records, int32_t count) {
  using Converter = FieldConverter<Order>;
  auto convert = [&](auto* typed) {
    for (int32_t i = 0; i < count; ++i) Converter::Convert(typed[i]);
  };
  switch (lump_index) {
    case LUMP_PLANES: return convert(static_cast<LevelPlane*>(records));
    case LUMP_VERTEXES: return convert(static_cast<LevelVertex*>(records));
    case LUMP_NODES: return convert(static_cast<LevelNode*>(records));
    case LUMP_TEXINFO: return convert(static_cast<LevelTexInfo*>(records));
    case LUMP_FACES: return convert(static_cast<LevelFace*>(records));
    case LUMP_LEAFS: return convert(static_cast<LevelLeaf*>(records));
    case LUMP_LEAFFACES:
    case LUMP_LEAFBRUSHES: return convert(static_cast<uint16_t*>(records));
    case LUMP_EDGES: return convert(static_cast<LevelEdge*>(records));
    case LUMP_SURFEDGES: return convert(static_cast<int32_t*>(records));
    case LUMP_MODELS: return convert(static_cast<LevelModel*>(records));
    case LUMP_BRUSHES: return convert(static_cast<LevelBrush*>(records));
    case LUMP_BRUSHSIDES: return convert(static_cast<LevelBrushSide*>(records));
    case LUMP_AREAS: return convert(static_cast<LevelArea*>(records));
    case LUMP_AREAPORTALS: return convert(static_cast<LevelAreaPortal*>(records));
    default: return;  // entdata, visdata, lightdata and reserved are bytes
  }
}

template <typename Order>
void ConvertLevelByteOrderWith(bool to_file_order) {
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    LumpTable table = LumpTableFor(lump);
    if (table.count != nullptr) ConvertLumpRecordsWith<Order>(lump, table.storage, *table.count);
  }
  ConvertVisHeader<Order>(to_file_order);
}

template void ConvertLevelByteOrderWith<HostByteOrder>(bool);
template void ConvertLevelByteOrderWith<ReversedByteOrder>(bool);
template void ConvertLumpRecordsWith<HostByteOrder>(int, void*, int32_t);
template void ConvertLumpRecordsWith<ReversedByteOrder>(int, void*, int32_t);

void ConvertLevelByteOrder(bool to_file_order) { ConvertLevelByteOrderWith<HostByteOrder>(to_file_order); }
