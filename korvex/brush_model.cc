#include "korvex/brush_model.h"

#include <cstdio>

#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "level/level_access.h"

std::array<int32_t, MAX_MAP_BRUSHES> brush_model;
int32_t current_model;

namespace {

constexpr char kCaller[] = "SetBrushModel";

// What the tree walks keep between and during walks, beside brush_model.
struct OwnershipWalk {
  // Each walk has its own number; a node marked with the current walk's
  // number has been entered before in this walk, so the tree has a cycle or
  // a join.
  uint32_t walk_number = 0;
  std::array<uint32_t, MAX_MAP_NODES> node_walk_number{};
  // Many nodes may share a leaf. A second visit in the same walk would find
  // every brush already owned by this model and warn about none of them, so
  // it is skipped: that keeps a walk linear in nodes, leafs and leaf brushes.
  std::array<uint32_t, MAX_MAP_LEAFS> leaf_walk_number{};
  // References still to visit. Every node is entered at most once per walk
  // and each entry adds one net reference, so the stack never exceeds this.
  std::array<int32_t, MAX_MAP_NODES + 1> pending{};
};
OwnershipWalk walk;

void MarkLeafBrushes(int32_t leaf_index) {
  if (!IsLoadedIndex(leaf_index, num_leafs, leafs.size())) {
    FatalError("SetBrushModel: model %i reaches leaf %i, but the level has %i leafs", current_model, leaf_index,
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
               current_model, leaf_index, first, end - 1, num_leaf_brushes);
  }
  for (int32_t k = first; k < end; ++k) {
    int32_t brush = LeafBrushAt(k, kCaller);
    if (brush >= MAX_MAP_BRUSHES) {
      FatalError("SetBrushModel: model %i, leaf %i names brush %i, beyond the limit of %i brushes",
                 current_model, leaf_index, brush, MAX_MAP_BRUSHES);
    }
    int32_t previous = brush_model[brush];
    if (previous != 0 && previous != current_model) {
      std::fprintf(MessageStream(), "Warning: odd, brush %i, %i and %i\n", brush, previous, current_model);
    }
    brush_model[brush] = current_model;
  }
}

void EnterNode(int32_t node_index) {
  if (!IsLoadedIndex(node_index, num_nodes, nodes.size())) {
    FatalError("SetBrushModel: model %i reaches node %i, but the level has %i nodes", current_model, node_index,
               num_nodes);
  }
  if (walk.node_walk_number[node_index] == walk.walk_number) {
    FatalError("SetBrushModel: model %i reaches node %i twice; its tree is not a tree", current_model,
               node_index);
  }
  walk.node_walk_number[node_index] = walk.walk_number;
}

}  // namespace

// Depth first, child 0 before child 1. The walk keeps its own stack so that a
// degenerate tree as deep as the node table cannot exhaust the call stack.
void MarkNodeBrushes(int32_t reference) {
  // After the number wraps, old marks would pass for the new walk's.
  if (++walk.walk_number == 0) {
    walk.node_walk_number.fill(0);
    walk.leaf_walk_number.fill(0);
    walk.walk_number = 1;
  }
  std::array<int32_t, MAX_MAP_NODES + 1>& pending = walk.pending;
  int32_t pending_count = 0;
  pending[pending_count++] = reference;
  while (pending_count > 0) {
    int32_t next = pending[--pending_count];
    if (next < 0) {
      MarkLeafBrushes(~next);
      continue;
    }
    EnterNode(next);
    const LevelNode& node = NodeAt(next, kCaller);
    pending[pending_count++] = node.children[1];
    pending[pending_count++] = node.children[0];
  }
}

void SetBrushModel() {
  for (int32_t model = 0; model < num_models; ++model) {
    current_model = model;
    MarkNodeBrushes(models[model].root_node);
  }
}

void ResetBrushOwnership() {
  brush_model.fill(0);
  current_model = 0;
  // Field by field: the walk is too large for a temporary on the stack.
  walk.walk_number = 0;
  walk.node_walk_number.fill(0);
  walk.leaf_walk_number.fill(0);
  walk.pending.fill(0);
}
