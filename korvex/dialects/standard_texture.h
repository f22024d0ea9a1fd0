// Texture fields for the standard dialect: the offsets, rotation and scales
// from which a compiler's standard projection rebuilds the stored rows, and
// whether it rebuilds them exactly. Completes the side line begun by the
// exact points.
#pragma once

#include <cstdint>

#include "common/vec3.h"
#include "level/level_records.h"

class MapLine;

struct StandardFields {
  double s_offset;  // whole numbers: compilers read them as integers
  double t_offset;
  int32_t rotation;  // 0 to 359
  double s_scale;
  double t_scale;  // negative for a mirrored texture
  bool held;       // the fields give back the stored rows and offsets
};

// The fields for projection on a side whose points give face_normal (see
// CompilerNormalOf), in a brush moved by origin.
// The rotation is the nearest whole degree of the s row's angle in the plane
// of the base axes; the scales follow from it, never 0. A side whose rows
// leave that plane, whose angle or offsets are not whole, or whose rebuilt
// rows miss the stored ones by more than 1e-4 of their length, gets this
// best fit with held false. A row without a direction gets scale 1.
StandardFields RecoverStandardFields(const LevelTexInfo& projection, const double (&face_normal)[3],
                                     const Vec3& origin);

// Appends the texture part of a side line and ends the line; returns the
// fields' held. An index outside the level's texinfo records ends the run
// with a message that names WriteStandardSideTexture.
bool AppendStandardSideTexture(MapLine& line, int32_t texinfo_index, int32_t contents,
                               const double (&face_normal)[3], const Vec3& origin);

// The texture part of a generated origin brush's side line, line end included.
void AppendStandardOriginTexture(MapLine& line);
// The same for a generated side named texture with these contents and
// surface flags, and surface value 0.
void AppendStandardGeneratedTexture(MapLine& line, const char* texture, int32_t contents, int32_t flags);
