#include "korvex/analysis/brush_model.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "level/level_access.h"

namespace {

constexpr char kCaller[] = "SetBrushModel";

// What the tree walks of one SetBrushModel keep between and during walks,
// sized to the loaded level, so that a small level costs little.
struct OwnershipWalk {
  explicit OwnershipWalk(BrushOwnership& owner)
      : ownership(owner),
        node_walk_number(static_cast<size_t>(num_nodes)),
        leaf_walk_number(static_cast<size_t>(num_leafs)),
        pending(static_cast<size_t>(num_nodes) + 1) {}

  BrushOwnership& ownership;
  int32_t current_model = 0;  // the model whose tree is being walked
  // Each walk has its own number; a node marked with the current walk's
  // number has been entered before in this walk, so the tree has a cycle or
  // a join.
  uint32_t walk_number = 0;
  std::vector<uint32_t> node_walk_number;
  // Many nodes may share a leaf. A second visit in the same walk would find
  // every brush already owned by this model and warn about none of them, so
  // it is skipped: that keeps a walk linear in nodes, leafs and leaf brushes.
  std::vector<uint32_t> leaf_walk_number;
  // While a walk records the brushes it reaches (see RecordedWalks), each
  // brush's first entry in the walk is noted in first_reached. The walk
  // numbers of the brushes take room only once a walk records: most levels
  // give each model a tree of its own.
  bool recording = false;
  std::vector<uint32_t> brush_walk_number;
  std::vector<uint16_t> first_reached;
  // References still to visit. Every node is entered at most once per walk
  // and each entry adds one net reference, so the stack never exceeds this.
  std::vector<int32_t> pending;
};

void ClaimBrush(OwnershipWalk& walk, int32_t brush) {
  int32_t& owner = walk.ownership.brush_model[static_cast<size_t>(brush)];
  int32_t previous = owner;
  if (previous != 0 && previous != walk.current_model) {
    std::fprintf(MessageStream(), "Warning: odd, brush %i, %i and %i\n", brush, previous, walk.current_model);
  }
  owner = walk.current_model;
}

void MarkLeafBrushes(OwnershipWalk& walk, int32_t leaf_index) {
  if (!IsLoadedIndex(leaf_index, num_leafs, leafs.size())) {
    FatalError("SetBrushModel: model %i reaches leaf %i, but the level has %i leafs", walk.current_model, leaf_index,
               num_leafs);
  }
  if (walk.leaf_walk_number[leaf_index] == walk.walk_number) return;
  walk.leaf_walk_number[leaf_index] = walk.walk_number;
  const LevelLeaf& leaf = LeafAt(leaf_index, kCaller);
  // An empty range reads nothing, wherever it starts.
  if (leaf.leaf_brush_count == 0) return;
  int32_t first = leaf.first_leaf_brush;
  int32_t end = first + leaf.leaf_brush_count;
  if (end > num_leaf_brushes) {
    FatalError("SetBrushModel: model %i, leaf %i lists leaf brushes %i to %i, but the level has %i",
               walk.current_model, leaf_index, first, end - 1, num_leaf_brushes);
  }
  for (int32_t k = first; k < end; ++k) {
    int32_t brush = LeafBrushAt(k, kCaller);
    if (brush >= MAX_MAP_BRUSHES) {
      FatalError("SetBrushModel: model %i, leaf %i names brush %i, beyond the limit of %i brushes",
                 walk.current_model, leaf_index, brush, MAX_MAP_BRUSHES);
    }
    if (walk.recording && walk.brush_walk_number[static_cast<size_t>(brush)] != walk.walk_number) {
      walk.brush_walk_number[static_cast<size_t>(brush)] = walk.walk_number;
      walk.first_reached.push_back(static_cast<uint16_t>(brush));
    }
    ClaimBrush(walk, brush);
  }
}

void EnterNode(OwnershipWalk& walk, int32_t node_index) {
  if (!IsLoadedIndex(node_index, num_nodes, nodes.size())) {
    FatalError("SetBrushModel: model %i reaches node %i, but the level has %i nodes", walk.current_model, node_index,
               num_nodes);
  }
  if (walk.node_walk_number[node_index] == walk.walk_number) {
    FatalError("SetBrushModel: model %i reaches node %i twice; its tree is not a tree", walk.current_model,
               node_index);
  }
  walk.node_walk_number[node_index] = walk.walk_number;
}

// Marks the brushes under one node or leaf reference (a negative reference v
// names leaf -1 - v) as belonging to the walk's current model. Depth first,
// child 0 before child 1. The walk keeps its own stack so that a degenerate
// tree as deep as the node table cannot exhaust the call stack.
void MarkNodeBrushes(OwnershipWalk& walk, int32_t reference) {
  // Each model's walk has its own number; there are fewer models than numbers.
  ++walk.walk_number;
  std::vector<int32_t>& pending = walk.pending;
  int32_t pending_count = 0;
  pending[pending_count++] = reference;
  while (pending_count > 0) {
    int32_t next = pending[--pending_count];
    if (next < 0) {
      MarkLeafBrushes(walk, ~next);
      continue;
    }
    EnterNode(walk, next);
    const LevelNode& node = NodeAt(next, kCaller);
    pending[pending_count++] = node.children[1];
    pending[pending_count++] = node.children[0];
  }
}

// Models whose roots are the same reference walk the same tree, which may be
// the whole node table. Its first walk records the brushes it reached, each
// once, in the order it first reached them; a later model with that root
// claims them again in that order. Within one walk a brush's entries after
// its first find it owned by the walking model already and change nothing,
// so the replay prints every warning the walk would and leaves the same
// owners. A walk that met a bad reference stopped the run, so every recorded
// walk was a whole one.
class RecordedWalks {
 public:
  RecordedWalks() {
    for (int32_t model = 0; model < num_models; ++model) ++walks_left_[models[model].root_node];
  }

  void Walk(OwnershipWalk& walk, int32_t root) {
    bool again_later = --walks_left_[root] > 0;
    auto recorded = brushes_of_root_.find(root);
    if (recorded != brushes_of_root_.end()) {
      for (uint16_t brush : recorded->second) ClaimBrush(walk, brush);
      if (!again_later) brushes_of_root_.erase(recorded);
      return;
    }
    walk.recording = again_later;
    if (again_later && walk.brush_walk_number.empty()) walk.brush_walk_number.assign(MAX_MAP_BRUSHES, 0);
    walk.first_reached.clear();
    MarkNodeBrushes(walk, root);
    if (again_later) brushes_of_root_[root] = std::move(walk.first_reached);
  }

 private:
  std::unordered_map<int32_t, int32_t> walks_left_;  // by root: the models still to walk it
  std::unordered_map<int32_t, std::vector<uint16_t>> brushes_of_root_;
};

}  // namespace

void SetBrushModel(BrushOwnership& ownership) {
  OwnershipWalk walk(ownership);
  RecordedWalks recorded;
  for (int32_t model = 0; model < num_models; ++model) {
    walk.current_model = model;
    recorded.Walk(walk, models[model].root_node);
  }
}
