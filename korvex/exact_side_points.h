// The three points of a side line for the dialects that compilers read back:
// exact, so that the plane a compiler rebuilds from them is the level's own,
// and in spaced parentheses, which compilers' tokenizers need.
#pragma once

#include "geometry/vec3.h"
#include "level/level_records.h"

// Writes "( x y z ) " three times to map_file, for the first three corners of
// the base square of plane (its normal made unit length) moved by origin,
// each coordinate the shortest decimal of its double, no line end. A
// coordinate that is not a finite number, which only a broken plane gives,
// is written as 0 so that the line still parses.
void WriteExactSidePoints(const LevelPlane* plane, const Vec3* origin);
