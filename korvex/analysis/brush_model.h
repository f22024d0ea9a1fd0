// Brush ownership: which model's partition tree reaches each brush. The level
// file keeps no direct brush-to-model link, so the tree walk is its only source.
#pragma once

#include <array>
#include <cstdint>

#include "level/level_tables.h"

// The model number of every brush, by brush index. A brush that no model's
// tree reaches keeps 0 and is written with the world.
struct BrushOwnership {
  std::array<int32_t, MAX_MAP_BRUSHES> brush_model{};
};

// Walks every model's tree in model order, depth first, child 0 before
// child 1; the last model to reach a brush owns it. Bad references and
// cycles end the run with a message.
void SetBrushModel(BrushOwnership& ownership);
