/*
 * Builds a level from the bottom up: texinfo, brushes with their planes, the one leaf and its
 * brush list, then the node tree and the model over it. Later records name earlier ones by fixed
 * numbers (texinfo 0, brushes 0 to 3, leaf 0, root node 0), so each must be the first of its kind
 * added. TreeBuilder recurses from the whole cube down to single cells.
 */
#include "testing/shared_leaf_tree_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace {

constexpr float kCube = 1024;
constexpr int kLeafBrushes = 65535;
constexpr int kBrushes = 4;
constexpr int kSidesBeyond = 57;

struct TreeBuilder {
  TestLevel& level;
  std::map<std::pair<int, float>, int> plane_of;  // by axis and coordinate

  // Neighbouring branches cut at the same coordinate and share one plane. Exact float keys work
  // because halving 1024 at most six times, down to 16, loses nothing.
  int AxisPlane(int axis, float at) {
    auto [found, added] = plane_of.try_emplace({axis, at}, 0);
    if (added) {
      Vec3 normal = {0, 0, 0};
      normal[axis] = 1;
      found->second = level.AddPlane(normal, at, axis);
    }
    return found->second;
  }

  // The node for the cell from mins to maxs, depth levels above the leaf.
  int32_t Node(std::array<float, 3> mins, std::array<float, 3> maxs, int depth, int axis) {
    if (depth == 0) return LeafReference(0);
    float middle = (mins[axis] + maxs[axis]) / 2;
    // Added before its children, so the root is node 0. It is looked up by index each time because
    // the nested calls grow level.nodes, which could invalidate a reference.
    int node = level.AddNode(0, 0);
    level.nodes[static_cast<size_t>(node)].plane_index = AxisPlane(axis, middle);
    std::array<float, 3> front_mins = mins;
    std::array<float, 3> back_maxs = maxs;
    front_mins[axis] = middle;
    back_maxs[axis] = middle;
    // Child 0 lies in front of the plane, child 1 behind it.
    int32_t front = Node(front_mins, maxs, depth - 1, (axis + 1) % 3);
    int32_t back = Node(mins, back_maxs, depth - 1, (axis + 1) % 3);
    level.nodes[static_cast<size_t>(node)].children[0] = front;
    level.nodes[static_cast<size_t>(node)].children[1] = back;
    return node;
  }
};

}  // namespace

TestLevel SharedLeafTreeLevel(int depth) {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  level.AddTexInfo("hostile/wall", {1, 0, 0}, 0, {0, -1, 0}, 0);
  const float third_root3 = static_cast<float>(1 / std::sqrt(3.0));
  for (int b = 0; b < kBrushes; ++b) {
    std::vector<LevelBrushSide> sides = level.AddBoxSides({0, 0, 0}, {kCube, kCube, kCube}, [] { return int16_t{0}; });
    // Sides a unit beyond the cube, which every corner of a cell passes.
    for (int k = 0; k < kSidesBeyond; ++k) {
      double turn = 2 * 3.141592653589793 * k / kSidesBeyond;
      Vec3 normal = {static_cast<float>(0.6 * std::cos(turn)), static_cast<float>(0.6 * std::sin(turn)), 0.8f};
      // The cube's farthest corner along the normal; a negative component adds nothing. For k = 0
      // the normal is (0.6, 0, 0.8), reach is 1433.6 and the plane lies at 1434.6.
      double reach = 0.8 * kCube + kCube * 0.6 * (std::max(0.0, std::cos(turn)) + std::max(0.0, std::sin(turn)));
      sides.push_back({static_cast<uint16_t>(level.AddPlane(normal, static_cast<float>(reach + 1), 3)), 0});
    }
    // Cuts at x + y + z = 1536 - 8 * b, so 1536 for the first brush and 1512 for the last, scaled
    // to the unit normal.
    float cut = static_cast<float>((1.5 * kCube - 8 * b) * third_root3);
    sides.push_back({static_cast<uint16_t>(level.AddPlane({third_root3, third_root3, third_root3}, cut, 3)), 0});
    level.AddBrush(sides);
  }
  LevelLeaf leaf{};
  leaf.contents = 1;
  leaf.first_leaf_brush = 0;
  leaf.leaf_brush_count = kLeafBrushes;
  level.leafs.push_back(leaf);
  for (int k = 0; k < kLeafBrushes; ++k) level.leafbrushes.push_back(static_cast<uint16_t>(k % kBrushes));
  TreeBuilder tree{level, {}};
  tree.Node({0, 0, 0}, {kCube, kCube, kCube}, depth, 0);
  level.AddModelWithRoot(0);
  level.models[0].mins = {0, 0, 0};
  level.models[0].maxs = {kCube, kCube, kCube};
  return level;
}
