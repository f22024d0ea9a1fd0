// Which model owns each brush of a level, worked out here from the level
// file's bytes alone, so that a test can hold korvex's own answer against it.
// The level file has no brush-to-model link; a brush belongs to the last model,
// in model order, whose tree reaches a leaf that lists it, and a brush that no
// tree reaches stays with the world, model 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LevelFileOwnership {
  // One owner per brush record of the file.
  std::vector<int32_t> owner;
  // Whether any model's tree reaches the brush at all.
  std::vector<bool> reached;
  // Everything the walk found wrong with the file itself: a root or child
  // past the nodes or leafs, a leaf's run past the leaf-brush list, a brush
  // number past the brushes. The walk steps over each and goes on.
  std::vector<std::string> faults;
};

// Walks every model's tree through the file's models, nodes, leafs and
// leaf-brush lumps.
LevelFileOwnership OwnershipOfLevelFile(const std::vector<uint8_t>& level_file);

// One line for every reached brush that lies outside the bounds of the model
// that owns it by more than tolerance on some axis. A brush's extent along an
// axis is taken from its sides on planes facing straight along that axis; an
// axis without both such sides is not checked. A model stored with empty
// bounds (every coordinate 0) holds no bounds to check against.
std::vector<std::string> BrushesOutsideTheirModel(const std::vector<uint8_t>& level_file,
                                                  const LevelFileOwnership& ownership, double tolerance);
