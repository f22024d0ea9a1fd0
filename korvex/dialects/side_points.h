// Map source names a brush side by three points on its plane; the level keeps
// only the plane. This writes the three points, snapped to integers where
// they lie just beside one, as the first part of a side line.
#pragma once

#include "common/vec3.h"
#include "level/level_records.h"

class MapLine;

// How close above an integer (in magnitude) a coordinate must lie to become
// that integer. The comparison is strict.
inline constexpr double SNAP_EPSILON = 0.01;

// Truncates toward zero and takes the integer when it is closer than
// SNAP_EPSILON, so every magnitude below 0.01 becomes a positive zero. A
// coordinate that is not finite, or of magnitude 2^31 or more, has no 32-bit
// integer part and is returned as it is.
float SnapCoordinate(float coordinate);

// Appends "(%g %g %g) " three times to a side line being built, for the
// first three corners of the base square of plane moved by origin; no line
// end. The side's points part of the classic dialect.
void AppendSidePoints(MapLine& line, const LevelPlane* plane, const Vec3* origin);
