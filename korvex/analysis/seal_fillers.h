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

// How far past the solid brushes of the world's tree the cells reach. A
// level may store any bounds for its world; a filler reaching past the
// largest world a compiler builds leaks from there.
inline constexpr double kWorldMargin = 1;

// The most tests of a point against a plane that the search for fillers may
// make (a brush that a leaf lists, with the test of its bounds against the
// cell's, counts as one, and so does a comparison of two planes of a
// filler): far above what a level built by a compiler needs (the largest of
// the real levels the tests read needs 1.4 million), and the same on every
// host. A level that needs more ends the run.
inline constexpr int64_t MAX_SEAL_PLANE_TESTS = 200000000;

// A filler: the planes that bound it, each facing out of it.
struct FillerBrush {
  std::vector<LevelPlane> planes;
};

// Finds the fillers: the convex cell of each solid leaf of the world's tree
// (the half-spaces on its path from the root, clipped to the bounds of the
// solid brushes that the leaves of the world's tree list, rebuilt from their
// planes and grown by kWorldMargin) that no single solid brush listed in the
// leaf covers; two sibling cells that both need one share one, their
// parent's cell, and so on up. A cell never reaches into a leaf that is not
// solid. Each filler is a clean brush: a plane whose face on it is narrower
// than kNoAreaWidth (geometry/plane_rules.h) goes, and of two near-twins (see AreNearTwins) the
// one with the smaller face. Reads the tables on this thread, after
// SetBrushModel has checked the trees and CheckLevelReferences the
// references, before the map is written, and prints nothing; a search that
// would take more than MAX_SEAL_PLANE_TESTS ends the run.
std::vector<FillerBrush> PlanSealFillers();
