// The three points of a side line for the dialects that compilers read back:
// exact, so that the plane a compiler rebuilds from them is the level's own,
// and in spaced parentheses, which compilers' tokenizers need.
#pragma once

#include "common/vec3.h"
#include "level/level_records.h"

class MapLine;

// The first three corners of the base square of plane (its normal made unit
// length) moved by origin, each rounded once to double. A coordinate that is
// not a finite number, which only a broken plane gives, becomes 0 so that
// the line still parses.
struct ExactSidePoints {
  double points[3][3];
};
ExactSidePoints ExactSidePointsOf(const LevelPlane* plane, const Vec3* origin);

// The normal a compiler rebuilds from the points, in double:
// normalise((p0 - p1) x (p2 - p1)). Where a stored normal leans exactly as
// much to two base axes, only this says which base the compiler takes.
void CompilerNormalOf(const ExactSidePoints& side, double (&normal)[3]);

// Appends "( x y z ) " three times to a side line being built, each
// coordinate the shortest decimal that reads back as its double; no line end.
void AppendExactSidePoints(MapLine& line, const ExactSidePoints& side);
