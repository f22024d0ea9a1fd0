// Texture fields for the valve220 dialect, which writes the two projection
// rows themselves (a unit axis, an offset and a scale each), so every stored
// projection comes through. Completes the side line begun by the exact points.
#pragma once

#include <cstdint>

#include "common/vec3.h"
#include "level/level_records.h"

class MapLine;

// The axes and scales of a projection record as text, made once per record
// and shared by every side that names it; one for each record of the level.
struct Valve220RecordText;

// Appends "NAME [ ux uy uz uoffset ] [ vx vy vz voffset ] 0 uscale vscale",
// then " contents flags value" where classic writes the long form, and ends
// the line, to a side line being built. The u row is the stored s row, the v row the stored t row; the
// offsets move with a brush moved by origin. A row of zero length, or with a
// component that is not a finite number, is written as the side's base axis
// with scale 1. An index outside the level's tables ends the run with a
// message that names WriteValve220SideTexture. With record_texts, a record's
// rows come from its kept text; the text is the same without.
void AppendValve220SideTexture(MapLine& line, int32_t texinfo_index, int32_t contents, int32_t plane_index,
                               const Vec3& origin, Valve220RecordText* record_texts = nullptr);

// The texture part of a generated origin brush's side on plane, line end
// included: the base axes at scale 1.
void AppendValve220OriginTexture(MapLine& line, const LevelPlane& plane);
// The same for a generated side named texture with these contents and
// surface flags, and surface value 0.
void AppendValve220GeneratedTexture(MapLine& line, const LevelPlane& plane, const char* texture, int32_t contents,
                                    int32_t flags);

// Makes room for the text of every projection record of the level loaded
// now (the first slot for a level without), through the tracked allocator
// (Valve220RecordTextsBytes). Called on the thread that writes the map, once
// the level is loaded and before any valve220 side, so that sides formatted
// on other threads share the room without allocating.
Valve220RecordText* PrepareValve220RecordTexts();

// Releases what PrepareValve220RecordTexts made; null is released as nothing.
void ReleaseValve220RecordTexts(Valve220RecordText* record_texts);

// The size of the one allocation PrepareValve220RecordTexts asks for with
// this many records loaded.
int32_t Valve220RecordTextsBytes(int32_t records);
