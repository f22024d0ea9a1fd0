/*
 * Works out brush ownership from a level file's bytes and checks the result against the bounds
 * stored with the models. OwnershipOfLevelFile copies the lumps into a Tree, collects for each
 * model the set of brushes its tree reaches, and lays those sets over each other in model order.
 * BrushesOutsideTheirModel then takes that result together with the same bytes, reads the brush
 * geometry, and describes each axis on which a reached brush sticks out of its owner. Bad
 * references met on the walk become fault texts and do not end it.
 */
#include "testing/brush_ownership.h"

#include <cmath>
#include <cstddef>
#include <sstream>

#include "level/level_records.h"
#include "testing/level_builder.h"

namespace {

// Lump numbers of the level file, written out here rather than taken from
// the level library, whose loader is what the tests hold this against.
constexpr int kPlanesLump = 1;
constexpr int kNodesLump = 4;
constexpr int kLeafsLump = 8;
constexpr int kLeafBrushesLump = 10;
constexpr int kModelsLump = 13;
constexpr int kBrushesLump = 14;
constexpr int kBrushSidesLump = 15;

// The records the walk needs, gathered so that they can be passed as one. Of the brushes only the
// count matters here, as the limit for brush numbers.
struct Tree {
  std::vector<LevelModel> models;
  std::vector<LevelNode> nodes;
  std::vector<LevelLeaf> leafs;
  std::vector<uint16_t> leafbrushes;
  size_t brush_count = 0;
};

// Every brush that model m's tree lists, each once, found with a stack rather
// than by recursion, and without the order in which a walk would meet them:
// only the set decides ownership.
std::vector<bool> BrushesReachedBy(const Tree& tree, size_t m, std::vector<std::string>& faults) {
  std::vector<bool> listed(tree.brush_count, false);
  std::vector<bool> node_seen(tree.nodes.size(), false);
  // Holds node and leaf references alike; the sign tells them apart when one is popped.
  std::vector<int32_t> pending{tree.models[m].root_node};
  while (!pending.empty()) {
    int32_t reference = pending.back();
    pending.pop_back();
    if (reference >= 0) {
      size_t n = static_cast<size_t>(reference);
      if (n >= tree.nodes.size()) {
        faults.push_back("model " + std::to_string(m) + " reaches node " + std::to_string(n) + " of " +
                         std::to_string(tree.nodes.size()));
        continue;
      }
      // A node met twice adds nothing the first visit did not.
      if (node_seen[n]) continue;
      // Marked before the children are pushed, so a tree that loops back on itself still comes to
      // an end. Leafs are not marked: one reached by two paths is read twice, which leaves the set
      // unchanged but repeats any fault it has.
      node_seen[n] = true;
      pending.push_back(tree.nodes[n].children[0]);
      pending.push_back(tree.nodes[n].children[1]);
      continue;
    }
    // -1 is leaf 0, -2 leaf 1: the complement, computed without overflow.
    size_t l = static_cast<size_t>(-(static_cast<int64_t>(reference) + 1));
    if (l >= tree.leafs.size()) {
      faults.push_back("model " + std::to_string(m) + " reaches leaf " + std::to_string(l) + " of " +
                       std::to_string(tree.leafs.size()));
      continue;
    }
    const LevelLeaf& leaf = tree.leafs[l];
    // One past the leaf's last entry: a run of 2 starting at 3 ends at 5. It is summed as size_t,
    // wide enough for both fields.
    size_t end = static_cast<size_t>(leaf.first_leaf_brush) + leaf.leaf_brush_count;
    if (end > tree.leafbrushes.size()) {
      faults.push_back("leaf " + std::to_string(l) + " lists leaf-brush entries up to " + std::to_string(end) + " of " +
                       std::to_string(tree.leafbrushes.size()));
      // The entries that do exist still count. If the run starts past the list, the cut end lies
      // below the start and the loop does not run.
      end = tree.leafbrushes.size();
    }
    for (size_t k = leaf.first_leaf_brush; k < end; ++k) {
      size_t b = tree.leafbrushes[k];
      if (b >= tree.brush_count) {
        faults.push_back("leaf " + std::to_string(l) + " lists brush " + std::to_string(b) + " of " +
                         std::to_string(tree.brush_count));
        continue;
      }
      listed[b] = true;
    }
  }
  return listed;
}

// Tells whether the model has bounds to compare with. A single nonzero coordinate is enough, so a
// box with one corner at the origin still counts.
bool HasBounds(const LevelModel& model) {
  for (int axis = 0; axis < 3; ++axis) {
    if (model.mins[axis] != 0 || model.maxs[axis] != 0) return true;
  }
  return false;
}

}  // namespace

LevelFileOwnership OwnershipOfLevelFile(const std::vector<uint8_t>& level_file) {
  Tree tree;
  tree.models = LumpRecordsOf<LevelModel>(level_file, kModelsLump);
  tree.nodes = LumpRecordsOf<LevelNode>(level_file, kNodesLump);
  tree.leafs = LumpRecordsOf<LevelLeaf>(level_file, kLeafsLump);
  tree.leafbrushes = LumpRecordsOf<uint16_t>(level_file, kLeafBrushesLump);
  tree.brush_count = LumpRecordsOf<LevelBrush>(level_file, kBrushesLump).size();

  LevelFileOwnership ownership;
  ownership.owner.assign(tree.brush_count, 0);
  // Kept beside owner because an owner of 0 alone cannot tell a brush that model 0 lists from one
  // that no model lists.
  ownership.reached.assign(tree.brush_count, false);
  // Later models overwrite earlier ones, so the last model that lists a brush
  // keeps it.
  for (size_t m = 0; m < tree.models.size(); ++m) {
    std::vector<bool> listed = BrushesReachedBy(tree, m, ownership.faults);
    for (size_t b = 0; b < tree.brush_count; ++b) {
      if (!listed[b]) continue;
      ownership.owner[b] = static_cast<int32_t>(m);
      ownership.reached[b] = true;
    }
  }
  return ownership;
}

std::vector<std::string> BrushesOutsideTheirModel(const std::vector<uint8_t>& level_file,
                                                  const LevelFileOwnership& ownership, double tolerance) {
  std::vector<LevelModel> models = LumpRecordsOf<LevelModel>(level_file, kModelsLump);
  std::vector<LevelBrush> brush_records = LumpRecordsOf<LevelBrush>(level_file, kBrushesLump);
  std::vector<LevelBrushSide> sides = LumpRecordsOf<LevelBrushSide>(level_file, kBrushSidesLump);
  std::vector<LevelPlane> planes = LumpRecordsOf<LevelPlane>(level_file, kPlanesLump);
  std::vector<std::string> outside;
  for (size_t b = 0; b < brush_records.size() && b < ownership.owner.size(); ++b) {
    if (!ownership.reached[b]) continue;
    // Unchecked index: a reached brush's owner is a valid model number only if ownership was
    // worked out from this same level_file.
    const LevelModel& model = models[static_cast<size_t>(ownership.owner[b])];
    if (!HasBounds(model)) continue;
    // Along each axis: the plane facing +axis bounds the brush above, the one
    // facing -axis (distance measured along -axis) below.
    bool has_high[3] = {false, false, false};
    bool has_low[3] = {false, false, false};
    double high[3] = {0, 0, 0};
    double low[3] = {0, 0, 0};
    const LevelBrush& brush = brush_records[b];
    for (int32_t s = 0; s < brush.side_count; ++s) {
      // Added in 64 bits, so a large first_side cannot overflow before the range check.
      int64_t side_index = static_cast<int64_t>(brush.first_side) + s;
      if (side_index < 0 || static_cast<size_t>(side_index) >= sides.size()) break;
      size_t p = sides[static_cast<size_t>(side_index)].plane_index;
      if (p >= planes.size()) continue;
      const LevelPlane& plane = planes[p];
      for (int axis = 0; axis < 3; ++axis) {
        // The remainder picks the other two axes: for axis 2 they are 0 and 1. The comparisons are
        // exact, so a plane tilted even slightly gives no extent.
        bool others_zero = plane.normal[(axis + 1) % 3] == 0 && plane.normal[(axis + 2) % 3] == 0;
        if (!others_zero) continue;
        if (plane.normal[axis] == 1) {
          has_high[axis] = true;
          high[axis] = plane.distance;
        } else if (plane.normal[axis] == -1) {
          has_low[axis] = true;
          // The half-space -x <= -16 is x >= 16, so a stored distance of -16 means a low bound of
          // 16.
          low[axis] = -static_cast<double>(plane.distance);
        }
      }
    }
    for (int axis = 0; axis < 3; ++axis) {
      if (!has_high[axis] || !has_low[axis]) continue;
      // Tolerance widens the model's box at both ends. With 1.0, a brush from 80 to 88 passes a
      // maximum of 87 but not one of 70, since 88 is more than 71.
      if (low[axis] >= model.mins[axis] - tolerance && high[axis] <= model.maxs[axis] + tolerance) continue;
      std::ostringstream line;
      line << "brush " << b << " of model " << ownership.owner[b] << " spans " << low[axis] << " to " << high[axis]
           << " on axis " << axis << ", outside the model's " << model.mins[axis] << " to " << model.maxs[axis];
      outside.push_back(line.str());
    }
  }
  return outside;
}
