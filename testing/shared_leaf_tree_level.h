// Levels made to keep the seal's search busy: a balanced tree whose leaf
// references all name one solid leaf of 65,535 leaf brushes. The benchmark's
// hostile rows and the whole-program tests of --seal's bounds use them.
#pragma once

#include "testing/level_builder.h"

// A tree of 2^depth - 1 nodes (depth 1 to 16) cutting a 1024-unit cube into
// 2^depth cells, halving each along x, y and z in turn. Its one leaf lists
// four brushes over and over, each the cube with 57 sides beyond it and a
// last side that cuts it on the slant, so that every cell lies within each
// brush's bounds and a cell that a brush misses is found out only at its
// last side.
TestLevel SharedLeafTreeLevel(int depth);
