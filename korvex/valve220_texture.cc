/*
 * Builds the texture part of a side line and sends it to map_file. RowOf splits each stored
 * projection row into axis, offset and scale, with the base axis chosen from the side's plane as
 * its fallback. Generated origin brushes have no stored rows and go straight to the base axes.
 */
#include "korvex/valve220_texture.h"

#include <cmath>

#include "geometry/precision.h"
#include "geometry/vector_ops.h"
#include "korvex/map_file.h"
#include "korvex/map_line.h"
#include "korvex/texture_axes.h"
#include "korvex/texture_line_parts.h"
#include "level/level_tables.h"

namespace {

struct Row {
  double axis[3];
  double offset;
  double scale;
};

bool RowHasADirection(const Vec3& row) {
  // The length test keeps RowOf from dividing by zero.
  return std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z) && Vec3Length(row) > 0;
}

double FiniteOr0(Extended value) {
  double rounded = RoundToDouble(value);
  // Tested after rounding, because a finite Extended value can still overflow to infinity as a
  // double.
  return std::isfinite(rounded) ? rounded : 0;
}

Row RowOf(const Vec3& stored, float offset, const Vec3& base, const Vec3& origin) {
  Row row;
  if (!RowHasADirection(stored)) {
    for (int i = 0; i < 3; ++i) row.axis[i] = base[i];
    // Here the offset stays as stored, not shifted by origin.
    row.offset = FiniteOr0(offset);
    row.scale = 1;
    return row;
  }
  Extended length = Vec3Length(stored);
  for (int i = 0; i < 3; ++i) row.axis[i] = RoundToDouble(stored[i] / length);
  // Adding origin to a point raises its product with the row by this dot product, so subtracting
  // it keeps the texture in place. Row (0.5, 0, 0) with offset 8 and origin (64, 0, 0) gives axis
  // (1, 0, 0), offset -24 and scale 2.
  row.offset = FiniteOr0(offset - Vec3Dot(origin, stored));
  row.scale = RoundToDouble(1 / length);
  return row;
}

void AppendRow(MapLine& line, const double (&axis)[3], double offset) {
  line.Text(" [ ", 3);
  for (double component : axis) {
    line.Shortest(component);
    line.Char(' ');
  }
  line.Shortest(offset);
  line.Text(" ]", 2);
}

}  // namespace

void WriteValve220SideTexture(int32_t texinfo_index, int32_t contents, int32_t plane_index, const Vec3& origin) {
  // Index -1 reads record 0 instead of memory before the table.
  const LevelTexInfo& projection = texinfo[texinfo_index == -1 ? 0 : texinfo_index];
  Vec3 s_base;
  Vec3 t_base;
  ChooseTextureAxes(planes[plane_index], s_base, t_base);
  Row u = RowOf(projection.s_axis, projection.s_offset, s_base, origin);
  Row v = RowOf(projection.t_axis, projection.t_offset, t_base, origin);

  MapLine line;
  AppendTextureName(line, projection);
  AppendRow(line, u.axis, u.offset);
  AppendRow(line, v.axis, v.offset);
  // Compilers ignore the rotation of this dialect; editors show it.
  line.Text(" 0 ", 3);
  line.Shortest(u.scale);
  line.Char(' ');
  line.Shortest(v.scale);
  AppendSurfaceFields(line, contents, projection);
  line.Char('\n');
  line.WriteTo(map_file);
}

void WriteValve220OriginTexture(const LevelPlane& plane) {
  Vec3 s_base;
  Vec3 t_base;
  ChooseTextureAxes(plane, s_base, t_base);
  MapLine line;
  line.Text("e1u1/origin", 11);
  AppendRow(line, {s_base.x, s_base.y, s_base.z}, 0);
  AppendRow(line, {t_base.x, t_base.y, t_base.z}, 0);
  line.Text(" 0 1 1 16777216 0 0\n", 20);
  line.WriteTo(map_file);
}
