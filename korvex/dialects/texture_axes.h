// The base texture axes of map source: a floor, a ceiling or one of four
// walls, chosen by the face normal. Texture recovery measures a projection
// against the pair its plane gets.
#pragma once

#include <array>

#include "common/vec3.h"
#include "level/level_records.h"

struct TextureAxisEntry {
  Vec3 normal;
  Vec3 s_base;
  Vec3 t_base;
};

inline constexpr std::array<TextureAxisEntry, 6> texture_axis_table = {{
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   // floor
    {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},  // ceiling
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // wall facing +x
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  // wall facing -x
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},   // wall facing +y
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},  // wall facing -y
}};

// Copies the bases of the entry whose normal the plane's normal leans to
// most; ties keep the earlier entry, and no lean at all gives the floor.
void ChooseTextureAxes(const LevelPlane& plane, Vec3& s_base, Vec3& t_base);
// The index of that entry in texture_axis_table.
int TextureAxisEntryOf(const LevelPlane& plane);

// The same choice for a normal in double precision, such as the one a
// compiler rebuilds from a side's three points.
void ChooseTextureAxesForNormal(const double (&normal)[3], Vec3& s_base, Vec3& t_base);
