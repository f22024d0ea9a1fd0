#include "korvex/dialects/standard_texture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/precision.h"
#include "geometry/vector_ops.h"
#include "korvex/dialects/map_line.h"
#include "korvex/dialects/texture_axes.h"
#include "korvex/dialects/texture_line_parts.h"
#include "level/level_access.h"

namespace {

constexpr double kPi = 3.141592653589793;
// How far a side may be from what the dialect holds and still count as held.
constexpr double kRowTolerance = 1e-4;     // of the row's length
constexpr double kAngleTolerance = 0.001;  // degrees
constexpr double kOffsetTolerance = 1e-4;  // texels

// The component that a base axis uses; each base axis has exactly one.
int NonZeroIndex(const Vec3& base) { return base.x != 0 ? 0 : base.y != 0 ? 1 : 2; }

bool RowHasADirection(const Vec3& row) {
  return std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z) && Vec3Length(row) > 0;
}

struct Turn {
  Extended sine;
  Extended cosine;
};

// Compilers have exact sines for the quarter turns only.
Turn TurnOf(int32_t degrees) {
  switch (degrees) {
    case 0: return {0, 1};
    case 90: return {1, 0};
    case 180: return {0, -1};
    case 270: return {-1, 0};
    default: {
      double radians = degrees / 180.0 * kPi;
      return {std::sin(radians), std::cos(radians)};
    }
  }
}

// A scale of 0 reads as 1 in compilers, and an unbounded one has no text.
double ScaleOf(Extended denominator, bool& held) {
  double scale = RoundToDouble(1 / denominator);
  if (std::isfinite(scale) && scale != 0) return scale;
  held = false;
  return 1;
}

// The stored offset, moved with the brush; compilers read whole numbers.
double MovedOffset(float offset, const Vec3& row, const Vec3& origin, bool& held) {
  Extended moved = RowHasADirection(row) ? offset - Vec3Dot(origin, row) : Extended(offset);
  double value = RoundToDouble(moved);
  if (!std::isfinite(value)) {
    held = false;
    return 0;
  }
  if (std::fabs(value - std::round(value)) > kOffsetTolerance) held = false;
  return value;
}

// Whether row lies in the (sv, tv) plane and equals the rebuilt one there.
bool RowMatches(const Vec3& row, int sv, int tv, Extended rebuilt_sv, Extended rebuilt_tv) {
  Extended allowed = kRowTolerance * Vec3Length(row);
  int other = 3 - sv - tv;
  return std::fabs(Extended(row[other])) <= allowed && std::fabs(row[sv] - rebuilt_sv) <= allowed &&
         std::fabs(row[tv] - rebuilt_tv) <= allowed;
}

}  // namespace

StandardFields RecoverStandardFields(const LevelTexInfo& projection, const double (&face_normal)[3],
                                     const Vec3& origin) {
  Vec3 s_base;
  Vec3 t_base;
  ChooseTextureAxesForNormal(face_normal, s_base, t_base);
  int sv = NonZeroIndex(s_base);
  int tv = NonZeroIndex(t_base);
  const Vec3& s = projection.s_axis;
  const Vec3& t = projection.t_axis;

  bool s_usable = RowHasADirection(s);
  bool t_usable = RowHasADirection(t);
  StandardFields fields;
  fields.held = s_usable && t_usable;
  double degrees = s_usable ? std::atan2(static_cast<double>(s[tv]), static_cast<double>(s[sv])) * 180 / kPi : 0;
  double whole = std::round(degrees);
  if (std::fabs(degrees - whole) > kAngleTolerance) fields.held = false;
  fields.rotation = (static_cast<int32_t>(whole) % 360 + 360) % 360;

  Turn turn = TurnOf(fields.rotation);
  fields.s_scale = s_usable ? ScaleOf(s[sv] * turn.cosine + s[tv] * turn.sine, fields.held) : 1;
  fields.t_scale = t_usable ? ScaleOf(t[sv] * turn.sine - t[tv] * turn.cosine, fields.held) : 1;
  if (fields.held) {
    fields.held = RowMatches(s, sv, tv, turn.cosine / fields.s_scale, turn.sine / fields.s_scale) &&
                  RowMatches(t, sv, tv, turn.sine / fields.t_scale, -turn.cosine / fields.t_scale);
  }
  fields.s_offset = MovedOffset(projection.s_offset, s, origin, fields.held);
  fields.t_offset = MovedOffset(projection.t_offset, t, origin, fields.held);
  return fields;
}

bool AppendStandardSideTexture(MapLine& line, int32_t texinfo_index, int32_t contents,
                               const double (&face_normal)[3], const Vec3& origin) {
  // The name in the message is the one this writer had when the text of a
  // side was written by one call; scripts that read the messages know it.
  const LevelTexInfo& projection = SideTexinfoAt(texinfo_index, "WriteStandardSideTexture");
  StandardFields fields = RecoverStandardFields(projection, face_normal, origin);
  AppendTextureName(line, projection);
  line.Char(' ');
  line.RoundedWhole(fields.s_offset);
  line.Char(' ');
  line.RoundedWhole(fields.t_offset);
  line.Char(' ');
  line.Integer(fields.rotation);
  line.Char(' ');
  line.Shortest(fields.s_scale);
  line.Char(' ');
  line.Shortest(fields.t_scale);
  AppendSurfaceFields(line, contents, projection);
  line.Char('\n');
  return fields.held;
}

// 16777216 is the origin contents, so that a compiler knows the brush
// without the texture files.
void AppendStandardOriginTexture(MapLine& line) { line.Text("e1u1/origin 0 0 0 1 1 16777216 0 0\n", 35); }

void AppendStandardGeneratedTexture(MapLine& line, const char* texture, int32_t contents, int32_t flags) {
  char tail[64];
  int length = std::snprintf(tail, sizeof tail, " 0 0 0 1 1 %d %d 0\n", contents, flags);
  line.Text(texture, std::strlen(texture));
  line.Text(tail, static_cast<size_t>(length));
}
