// Brush ownership: which model's partition tree reaches each brush. The level
// file keeps no direct brush-to-model link, so the tree walk is its only source.
#pragma once

#include <array>
#include <cstdint>

#include "level/level_tables.h"

extern std::array<int32_t, MAX_MAP_BRUSHES> brush_model;
extern int32_t current_model;

// Walks every model's tree in model order; the last model to reach a brush
// owns it. Bad references and cycles end the run with a message.
void SetBrushModel();

// Returns brush_model, current_model and the walks' own marks to their state
// at process start, for a process that decompiles more than one level.
void ResetBrushOwnership();

// Marks the brushes under one node or leaf reference (a negative reference v
// names leaf -1 - v) as belonging to current_model.
void MarkNodeBrushes(int32_t reference);
