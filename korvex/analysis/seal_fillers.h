// Caulk brushes for the solid space of the world's tree that the world's
// brushes leave open. The original compiler can close cracks between brushes
// that a compiler fed the decompiled brushes alone leaks through; the tree
// still holds that seal as solid leaves reaching past their brushes, and
// these brushes give it back.
#pragma once

#include <cstdint>
#include <vector>

#include "level/level_records.h"

// What a filler's sides are written with: a caulk texture that draws
// nothing (surface flags 128) on a solid brush (contents 1).
inline constexpr char kCaulkTexture[] = "common/caulk";
inline constexpr int32_t kCaulkFlags = 128;
inline constexpr int32_t kSolidContents = 1;

// A leaf counts as covered by one of its brushes when every corner of its
// cell lies within this distance behind each of that brush's planes.
inline constexpr double kCoveredReach = 0.01;

// Beyond this depth the world's tree gets no fillers.
inline constexpr int kDeepestCell = 1024;

// A filler: the planes that bound it, each facing out of it.
struct FillerBrush {
  std::vector<LevelPlane> planes;
};

// Finds the fillers: the convex cell of each solid leaf of the world's tree
// (the half-spaces on its path from the root, clipped to the world model's
// bounds) that no single solid brush listed in the leaf covers; two sibling
// cells that both need one share one, their parent's cell, and so on up.
// A cell never reaches into a leaf that is not solid. Reads the checked
// tables on this thread, before the map is written, and prints nothing.
std::vector<FillerBrush> PlanSealFillers();
