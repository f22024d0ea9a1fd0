#include "korvex/dialects/side_texture.h"

#include <atomic>
#include <cmath>

#include "geometry/precision.h"
#include "geometry/vector_ops.h"
#include "korvex/dialects/map_line.h"
#include "korvex/dialects/side_angle_signs.h"
#include "korvex/dialects/texture_axes.h"
#include "korvex/dialects/texture_line_parts.h"
#include "level/level_access.h"

namespace {

// The 64-bit value of pi, widened, is the divisor that turns the angle into degrees.
constexpr Extended kPi = 3.141592653589793;

// The component that a base axis selects: x if it points to +x, else y if it
// points to +y, else z.
int AxisIndex(const Vec3& base) { return base.x > 0 ? 0 : base.y > 0 ? 1 : 2; }

// A zero on either side never matches.
bool OppositeSigns(double a, double b) { return (a > 0 && b < 0) || (a < 0 && b > 0); }
bool SameSign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

// The length of a row that has a direction; 0 for one that has none (a
// component that is not finite, or every component zero). Taken once per
// row: the scale and the angle both start from it.
Extended DirectionLength(const Vec3& row) {
  if (!std::isfinite(row.x) || !std::isfinite(row.y) || !std::isfinite(row.z)) return 0;
  return Vec3Length(row);
}

double ScaleOfRow(Extended length) { return length > 0 ? RoundToDouble(Extended(1) / length) : 1.0; }

// The angle between the normalised s row and the s base, between -pi and 0.
Extended AngleOfRow(const Vec3& s_axis, Extended s_length, const Vec3& s_base) {
  if (!(s_length > 0)) return 0;
  Vec3 direction;
  Vec3NormalizeByLength(s_axis, s_length, direction);
  double cosine = RoundToDouble(Vec3Dot(direction, s_base));
  Extended angle = -Extended(std::acos(cosine));
  return std::isnan(angle) ? 0 : angle;
}

enum FieldsState : uint8_t { kNotKept, kBeingKept, kKept };

struct DesignerFields {
  int32_t rotation;
  double s_scale;
  double t_scale;
};

DesignerFields RecoverFields(const LevelTexInfo& projection, int axis_entry) {
  const Vec3& s_base = texture_axis_table[static_cast<size_t>(axis_entry)].s_base;
  const Vec3& t_base = texture_axis_table[static_cast<size_t>(axis_entry)].t_base;
  int s_index = AxisIndex(s_base);
  int t_index = AxisIndex(t_base);

  DesignerFields fields;
  Extended s_length = DirectionLength(projection.s_axis);
  fields.s_scale = ScaleOfRow(s_length);
  fields.t_scale = ScaleOfRow(DirectionLength(projection.t_axis));

  Extended angle = AngleOfRow(projection.s_axis, s_length, s_base);
  // Only the signs of sin A and cos A are read, of A rounded to double.
  AngleSigns signs = SignsOfAngle(RoundToDouble(angle));
  double sine = signs.sine;
  double cosine = signs.cosine;
  // The product by 180 first, then the quotient; truncated toward zero.
  fields.rotation = static_cast<int32_t>(angle * 180 / kPi);

  const Vec3& s_axis = projection.s_axis;
  const Vec3& t_axis = projection.t_axis;
  if (OppositeSigns(cosine, s_axis[s_index]) || OppositeSigns(sine, s_axis[t_index])) {
    fields.s_scale = -fields.s_scale;
  }
  if (OppositeSigns(sine, t_axis[s_index]) || SameSign(cosine, t_axis[t_index])) {
    fields.t_scale = -fields.t_scale;
  }
  return fields;
}


DesignerFields FieldsOf(const LevelTexInfo& projection, int32_t texinfo_index, int32_t plane_index,
                        SideFieldsCache* cache) {
  // Named WriteSideTexture, as the messages of AppendSideTexture below are.
  int axis_entry = TextureAxisEntryOf(PlaneAt(plane_index, "WriteSideTexture"));
  SideFieldsCache::Fields* kept =
      cache == nullptr ? nullptr : cache->Find(texinfo_index == NO_TEXINFO ? 0 : texinfo_index, axis_entry);
  if (kept == nullptr) return RecoverFields(projection, axis_entry);
  std::atomic_ref<uint8_t> state(kept->state);
  uint8_t seen = state.load(std::memory_order_acquire);
  if (seen == kKept) return {kept->rotation, kept->s_scale, kept->t_scale};
  DesignerFields fields = RecoverFields(projection, axis_entry);
  if (seen == kNotKept && state.compare_exchange_strong(seen, kBeingKept, std::memory_order_acquire)) {
    kept->rotation = fields.rotation;
    kept->s_scale = fields.s_scale;
    kept->t_scale = fields.t_scale;
    state.store(kKept, std::memory_order_release);
  }
  return fields;
}

}  // namespace

void SideFieldsCache::Prepare(int32_t record_count) {
  fields_.assign(static_cast<size_t>(record_count) * texture_axis_table.size(), Fields{});
}

SideFieldsCache::Fields* SideFieldsCache::Find(int32_t record, int axis_entry) {
  size_t slot = static_cast<size_t>(record) * texture_axis_table.size() + static_cast<size_t>(axis_entry);
  return record >= 0 && slot < fields_.size() ? &fields_[slot] : nullptr;
}

// The messages name WriteSideTexture, the name this part of the side line
// had when it was written by one call; scripts that read the messages know it.
void AppendSideTexture(MapLine& line, int32_t texinfo_index, int32_t contents, int32_t plane_index,
                       SideFieldsCache* cache) {
  const LevelTexInfo& projection = SideTexinfoAt(texinfo_index, "WriteSideTexture");
  DesignerFields fields = FieldsOf(projection, texinfo_index, plane_index, cache);

  // "%.32s %g %g %g %g %g", then " %i %i %i" unless the surface is plain.
  AppendTextureName(line, projection);
  for (double value : {static_cast<double>(projection.s_offset), static_cast<double>(projection.t_offset),
                       static_cast<double>(fields.rotation), fields.s_scale, fields.t_scale}) {
    line.Char(' ');
    line.General(value);
  }
  AppendSurfaceFields(line, contents, projection);
  line.Char('\n');
}
