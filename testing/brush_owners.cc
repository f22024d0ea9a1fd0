/*
 * Walks each model's tree by recursion through the global level tables, which must be loaded
 * first, and writes the model's number over whatever an earlier model left on a brush.
 */
#include "testing/brush_owners.h"

#include "level/level_tables.h"

namespace {

void Walk(int32_t reference, int32_t model, std::vector<bool>& entered, std::vector<int32_t>& owners) {
  if (reference < 0) {
    // -1 gives leaf 0 and -6 gives leaf 5; no negative reference overflows here.
    int32_t leaf = -1 - reference;
    if (leaf >= num_leafs) return;
    for (int32_t k = 0; k < leafs[leaf].leaf_brush_count; ++k) {
      int32_t entry = leafs[leaf].first_leaf_brush + k;
      if (entry >= num_leaf_brushes) break;
      int32_t brush = leafbrushes[entry];
      if (brush < static_cast<int32_t>(owners.size())) owners[brush] = model;
    }
    return;
  }
  if (reference >= num_nodes || entered[reference]) return;
  entered[reference] = true;
  Walk(nodes[reference].children[0], model, entered, owners);
  Walk(nodes[reference].children[1], model, entered, owners);
}

}  // namespace

std::vector<int32_t> BrushOwnersByPlainWalk() {
  std::vector<int32_t> owners(static_cast<size_t>(num_brushes), 0);
  for (int32_t m = 0; m < num_models; ++m) {
    // Fresh for each model, since a node that two models share must be walked for both.
    std::vector<bool> entered(static_cast<size_t>(num_nodes), false);
    Walk(models[m].root_node, m, entered, owners);
  }
  return owners;
}
