#include "korvex/dialects/valve220_texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/tracked_memory.h"
#include "geometry/precision.h"
#include "geometry/vector_ops.h"
#include "korvex/dialects/map_line.h"
#include "korvex/dialects/texture_axes.h"
#include "korvex/dialects/texture_line_parts.h"
#include "level/level_access.h"
#include "level/level_tables.h"

namespace {

struct Row {
  double axis[3];
  double offset;
  double scale;
  bool based;  // the side's base axis stands in for a row without a direction
};

double FiniteOr0(Extended value) {
  double rounded = RoundToDouble(value);
  return std::isfinite(rounded) ? rounded : 0;
}

// base_for gives the side's base axis for this row, needed only for a row
// without a direction.
template <typename BaseAxis>
Row RowOf(const Vec3& stored, float offset, const Vec3& origin, BaseAxis base_for) {
  Row row;
  bool finite = std::isfinite(stored.x) && std::isfinite(stored.y) && std::isfinite(stored.z);
  Extended length = finite ? Vec3Length(stored) : 0;
  if (!(length > 0)) {
    Vec3 base = base_for();
    for (int i = 0; i < 3; ++i) row.axis[i] = base[i];
    row.offset = FiniteOr0(offset);
    row.scale = 1;
    row.based = true;
    return row;
  }
  for (int i = 0; i < 3; ++i) row.axis[i] = RoundToDouble(stored[i] / length);
  row.offset = FiniteOr0(offset - Vec3Dot(origin, stored));
  row.scale = RoundToDouble(1 / length);
  row.based = false;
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

// The axes and scales of a projection record as text, made once per record:
// a level has up to eight times as many sides as records, and these numbers
// are most of a valve220 line. An entry holds the rows it was made from, so
// a changed record is never read stale.
//
// Sides formatted on several threads at once may meet the same record: the
// first to claim an entry fills it, and a thread that finds an entry being
// filled writes its numbers itself.
enum RecordTextState : uint8_t { kEmpty, kFilling, kFilled };
}  // namespace

struct Valve220RecordText {
  Vec3 s_axis;
  Vec3 t_axis;
  uint8_t state;  // a RecordTextState, only read or set through std::atomic_ref
  uint8_t u_length;
  uint8_t v_length;
  uint8_t scales_length;
  char u[3 * (kShortestTextMax + 1)];
  char v[3 * (kShortestTextMax + 1)];
  char scales[2 * kShortestTextMax + 2];
};

namespace {

// The name in the stop messages is the one this writer had when the text of
// a side was written by one call; scripts that read the messages know it.
constexpr char kCaller[] = "WriteValve220SideTexture";

uint8_t AxisText(char* out, const double (&axis)[3]) {
  char* end = out;
  for (double component : axis) {
    end = FormatShortest(end, component);
    *end++ = ' ';
  }
  return static_cast<uint8_t>(end - out);
}

void FillRecordText(Valve220RecordText& text, const LevelTexInfo& projection, const Row& u, const Row& v) {
  text.s_axis = projection.s_axis;
  text.t_axis = projection.t_axis;
  text.u_length = AxisText(text.u, u.axis);
  text.v_length = AxisText(text.v, v.axis);
  char* end = FormatShortest(text.scales, u.scale);
  *end++ = ' ';
  end = FormatShortest(end, v.scale);
  text.scales_length = static_cast<uint8_t>(end - text.scales);
}

// Only rows with a direction are kept; the others depend on the side's
// plane. Null where the caller must write the numbers itself. record is one
// SideTexinfoAt accepted, so Prepare cleared its entry.
const Valve220RecordText* TextOfRecord(Valve220RecordText* record_texts, int32_t record,
                                       const LevelTexInfo& projection, const Row& u, const Row& v) {
  if (record_texts == nullptr) return nullptr;
  Valve220RecordText& text = record_texts[record];
  std::atomic_ref<uint8_t> state(text.state);
  uint8_t seen = state.load(std::memory_order_acquire);
  if (seen == kEmpty && state.compare_exchange_strong(seen, kFilling, std::memory_order_acquire)) {
    FillRecordText(text, projection, u, v);
    state.store(kFilled, std::memory_order_release);
    return &text;
  }
  if (seen == kFilled && std::memcmp(&text.s_axis, &projection.s_axis, sizeof(Vec3)) == 0 &&
      std::memcmp(&text.t_axis, &projection.t_axis, sizeof(Vec3)) == 0) {
    return &text;
  }
  return nullptr;
}

}  // namespace

void AppendValve220SideTexture(MapLine& line, int32_t texinfo_index, int32_t contents, int32_t plane_index,
                               const Vec3& origin, Valve220RecordText* record_texts) {
  const LevelTexInfo& projection = SideTexinfoAt(texinfo_index, kCaller);
  auto base_axis = [plane_index](bool s_row) {
    Vec3 s_base;
    Vec3 t_base;
    ChooseTextureAxes(PlaneAt(plane_index, kCaller), s_base, t_base);
    return s_row ? s_base : t_base;
  };
  Row u = RowOf(projection.s_axis, projection.s_offset, origin, [&] { return base_axis(true); });
  Row v = RowOf(projection.t_axis, projection.t_offset, origin, [&] { return base_axis(false); });

  AppendTextureName(line, projection);
  const Valve220RecordText* text =
      u.based || v.based ? nullptr : TextOfRecord(record_texts, texinfo_index == -1 ? 0 : texinfo_index, projection, u, v);
  if (text != nullptr) {
    line.Text(" [ ", 3);
    line.Text(text->u, text->u_length);
    line.Shortest(u.offset);
    line.Text(" ] [ ", 5);
    line.Text(text->v, text->v_length);
    line.Shortest(v.offset);
    // Compilers ignore the rotation of this dialect; editors show it.
    line.Text(" ] 0 ", 5);
    line.Text(text->scales, text->scales_length);
  } else {
    AppendRow(line, u.axis, u.offset);
    AppendRow(line, v.axis, v.offset);
    line.Text(" 0 ", 3);
    line.Shortest(u.scale);
    line.Char(' ');
    line.Shortest(v.scale);
  }
  AppendSurfaceFields(line, contents, projection);
  line.Char('\n');
}

void AppendValve220OriginTexture(MapLine& line, const LevelPlane& plane) {
  Vec3 s_base;
  Vec3 t_base;
  ChooseTextureAxes(plane, s_base, t_base);
  line.Text("e1u1/origin", 11);
  AppendRow(line, {s_base.x, s_base.y, s_base.z}, 0);
  AppendRow(line, {t_base.x, t_base.y, t_base.z}, 0);
  line.Text(" 0 1 1 16777216 0 0\n", 20);
}

void AppendValve220GeneratedTexture(MapLine& line, const LevelPlane& plane, const char* texture, int32_t contents,
                                    int32_t flags) {
  Vec3 s_base;
  Vec3 t_base;
  ChooseTextureAxes(plane, s_base, t_base);
  line.Text(texture, std::strlen(texture));
  AppendRow(line, {s_base.x, s_base.y, s_base.z}, 0);
  AppendRow(line, {t_base.x, t_base.y, t_base.z}, 0);
  char tail[48];
  int length = std::snprintf(tail, sizeof tail, " 0 1 1 %d %d 0\n", contents, flags);
  line.Text(tail, static_cast<size_t>(length));
}

// A side names one of the records loaded, or the first slot for none.
int32_t Valve220RecordTextsBytes(int32_t records) {
  auto slots = static_cast<size_t>(std::clamp<int32_t>(records, 1, MAX_MAP_TEXINFO));
  return static_cast<int32_t>(slots * sizeof(Valve220RecordText));
}

// Room for the records the level has, not for all the table can hold: taking
// and clearing room for 8192 cost more than writing a small level's whole
// map.
Valve220RecordText* PrepareValve220RecordTexts() {
  auto* record_texts = static_cast<Valve220RecordText*>(TrackedMalloc(Valve220RecordTextsBytes(num_texinfo)));
  std::memset(record_texts, 0, static_cast<size_t>(Valve220RecordTextsBytes(num_texinfo)));
  return record_texts;
}

void ReleaseValve220RecordTexts(Valve220RecordText* record_texts) { TrackedFree(record_texts); }
