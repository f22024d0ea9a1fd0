// Texture fields for the valve220 dialect, which writes the two projection
// rows themselves (a unit axis, an offset and a scale each), so every stored
// projection comes through. Completes the side line begun by the exact points.
#pragma once

#include <cstdint>

#include "common/vec3.h"
#include "level/level_records.h"

class MapLine;

// Writes "NAME [ ux uy uz uoffset ] [ vx vy vz voffset ] 0 uscale vscale",
// then " contents flags value" where classic writes the long form, and ends
// the line. The u row is the stored s row, the v row the stored t row; the
// offsets move with a brush moved by origin. A row of zero length, or with a
// component that is not a finite number, is written as the side's base axis
// with scale 1. An index outside the level's tables ends the run naming this
// function.
void WriteValve220SideTexture(int32_t texinfo_index, int32_t contents, int32_t plane_index, const Vec3& origin);
// The same text, appended to a side line being built.
void AppendValve220SideTexture(MapLine& line, int32_t texinfo_index, int32_t contents, int32_t plane_index,
                               const Vec3& origin);

// The texture part of a generated origin brush's side on plane, line end
// included: the base axes at scale 1.
void WriteValve220OriginTexture(const LevelPlane& plane);

// Makes room for the text kept for each projection record. Called on the
// thread that writes the map, before any valve220 side, so that sides
// formatted on other threads share the room without allocating.
void PrepareValve220RecordTexts();

// Releases the text kept for each projection record, for a process that
// decompiles more than one level.
void ReleaseValve220RecordTexts();
