/*
 * Starts from the sample level, overwrites fields in its planes, texinfo, nodes, leafs and models,
 * and appends records to further lumps. The values come from one running counter, so each run
 * gives the same level, but adding, removing or moving a draw changes the values after it. Node
 * children, leaf brush lists and model roots keep what the sample level gave them, so its trees
 * still hold together.
 */
#include "testing/every_lump_level.h"

#include "testing/sample_level.h"

namespace {

// Values whose bytes differ from each other and from their own reversal.
class Pattern {
 public:
  // Unsigned arithmetic wraps without undefined behaviour: step 1 gives 0x9E3779B9 and step 2
  // gives 0x3C6EF372.
  int32_t Next32() { return static_cast<int32_t>(0x9E3779B9u * ++step_); }
  // The cast keeps the low 16 bits; step 1 gives 0x7E8D.
  int16_t Next16() { return static_cast<int16_t>((0x6C8Du * ++step_) ^ 0x1200u); }
  // Gives 0 to count - 1; count is a divisor, so it must be above zero.
  uint16_t NextIndex(int count) { return static_cast<uint16_t>(++step_ % count); }
  // Multiples of 1/8 below 1000 in size: exact in a float, and of either sign.
  float NextFloat() { return static_cast<float>(static_cast<int>(++step_ * 7919 % 16001) - 8000) / 8.0f; }
  // Braces evaluate left to right, so x, y and z take successive steps whatever the compiler.
  Vec3 NextVec3() { return {NextFloat(), NextFloat(), NextFloat()}; }

 private:
  // Raised before each use, so the first draw works from 1 and Next32 does not begin with zero.
  uint32_t step_ = 0;
};

template <size_t N>
void Fill16(Pattern& pattern, int16_t (&values)[N]) {
  for (int16_t& value : values) value = pattern.Next16();
}

}  // namespace

TestLevel EveryLumpLevel() {
  TestLevel level = SampleLevel();
  Pattern pattern;
  for (LevelPlane& plane : level.planes) plane.type = pattern.Next32();
  for (LevelTexInfo& info : level.texinfo) info.next_texinfo = pattern.Next32();
  for (LevelNode& node : level.nodes) {
    // Kept in range, unlike the face numbers below, so that each node still names a plane that
    // exists.
    node.plane_index = pattern.NextIndex(static_cast<int>(level.planes.size()));
    Fill16(pattern, node.mins);
    Fill16(pattern, node.maxs);
    node.first_face = static_cast<uint16_t>(pattern.Next16());
    node.face_count = static_cast<uint16_t>(pattern.Next16());
  }
  for (LevelLeaf& leaf : level.leafs) {
    leaf.cluster = pattern.Next16();
    leaf.area = pattern.Next16();
    Fill16(pattern, leaf.mins);
    Fill16(pattern, leaf.maxs);
    leaf.first_leaf_face = static_cast<uint16_t>(pattern.Next16());
    leaf.leaf_face_count = static_cast<uint16_t>(pattern.Next16());
  }
  for (LevelModel& model : level.models) {
    model.mins = pattern.NextVec3();
    model.maxs = pattern.NextVec3();
    model.origin = pattern.NextVec3();
    model.first_face = pattern.Next32();
    model.face_count = pattern.Next32();
  }
  for (int i = 0; i < 7; ++i) level.vertexes.push_back({pattern.NextVec3()});
  for (int i = 0; i < 5; ++i) {
    LevelFace face{};
    face.plane_index = static_cast<uint16_t>(pattern.Next16());
    face.side = pattern.Next16();
    face.first_edge = pattern.Next32();
    face.edge_count = pattern.Next16();
    face.texinfo = pattern.Next16();
    for (uint8_t& style : face.light_styles) style = static_cast<uint8_t>(pattern.Next32());
    face.light_offset = pattern.Next32();
    level.faces.push_back(face);
  }
  // Odd counts of 2-byte records and odd byte lumps need fill bytes when written.
  for (int i = 0; i < 3; ++i) level.leaffaces.push_back(static_cast<uint16_t>(pattern.Next16()));
  for (int i = 0; i < 5; ++i) {
    level.edges.push_back({{static_cast<uint16_t>(pattern.Next16()), static_cast<uint16_t>(pattern.Next16())}});
  }
  for (int i = 0; i < 6; ++i) level.surfedges.push_back(pattern.Next32());
  for (int i = 0; i < 3; ++i) level.areas.push_back({pattern.Next32(), pattern.Next32()});
  for (int i = 0; i < 2; ++i) level.areaportals.push_back({pattern.Next32(), pattern.Next32()});
  for (int i = 0; i < 13; ++i) level.lightdata.push_back(static_cast<uint8_t>(pattern.Next32()));
  for (int i = 0; i < 5; ++i) level.reserved.push_back(static_cast<uint8_t>(pattern.Next32()));

  // Three cluster pairs, then bytes that are never converted.
  level.visdata.clear();
  // The lump comes to 4 + 24 + 9 = 37 bytes: the count, six words for the pairs and the loose
  // bytes.
  AppendLittle32(level.visdata, 3);
  for (int i = 0; i < 6; ++i) AppendLittle32(level.visdata, pattern.Next32());
  for (int i = 0; i < 9; ++i) level.visdata.push_back(static_cast<uint8_t>(pattern.Next32()));
  return level;
}
