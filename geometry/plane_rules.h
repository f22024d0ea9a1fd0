// The rules by which the decompiler's solids judge what a level stores: which
// planes bound anything, when a face of a solid has no area, and the fewest
// sides a solid has. The brush sides left out and the seal fillers both follow
// them, so they are written once, here.
#pragma once

#include <cstdint>

#include "common/vec3.h"

// A plane bounds a solid when its normal is of unit length to float precision
// (within 1e-3, measured in double) and its distance is a finite number. What
// a broken plane bounds is written as stored and gets no filler.
bool IsUnitPlane(const Vec3& normal, float distance);

// A face narrower than this across its longest extent (PolygonWidth: area
// over diameter) has no area: it touches its solid along an edge or at a
// corner, or not at all.
inline constexpr double kNoAreaWidth = 0.001;

// A closed convex solid has at least four sides; a brush keeps at least this
// many, and a filler with fewer is no solid.
inline constexpr int32_t kFewestSides = 4;
