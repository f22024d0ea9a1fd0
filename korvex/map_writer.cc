#include "korvex/map_writer.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "entities/entity_table.h"
#include "korvex/brush_block_pipeline.h"
#include "korvex/brush_model.h"
#include "korvex/map_file.h"
#include "korvex/map_line.h"
#include "korvex/map_text.h"
#include "korvex/plane_points_cache.h"
#include "korvex/progress_line.h"
#include "korvex/side_points.h"
#include "korvex/side_texture.h"
#include "korvex/exact_side_points.h"
#include "korvex/standard_texture.h"
#include "korvex/valve220_texture.h"
#include "level/level_access.h"
#include "level/level_tables.h"

std::array<int32_t, MAX_PORTAL_BRUSHES> portal_brushes;
int32_t num_portal_brushes = 0;
int32_t portals_written = 0;

namespace {

constexpr int32_t NO_MODEL = -1;

constexpr char kCaller[] = "WriteMap";

// What one WriteMap keeps beside the portal list.
struct MapWriterState {
  // The dialect of this run, and the sides whose projection the standard
  // dialect could only approximate.
  MapFormat format = MapFormat::kClassic;
  int32_t sides_not_held = 0;
  // The brushes of each model, each group in brush-table order, so that a
  // model's pass visits only its own brushes: with a thousand brush models
  // the cost stays linear in the size of the level. Group m is
  // model_brushes[model_brushes_start[m]] up to model_brushes_start[m + 1].
  std::array<int32_t, MAX_MAP_MODELS + 1> model_brushes_start{};
  std::array<int32_t, MAX_MAP_BRUSHES> model_brushes{};
  // Set only while one thread writes a classic map of a level that names
  // its planes from many sides.
  PlanePointsCache* points_cache = nullptr;
  SideFieldsCache* fields_cache = nullptr;
};
MapWriterState writer;

// How one entity is written: recomputed for every entity.
struct EntityClass {
  int32_t model_number = NO_MODEL;
  Vec3 origin = {0, 0, 0};
  bool rotating = false;
  bool area_portal = false;
};

// Decimal like the standard string-to-integer conversion: leading blanks and
// a sign, digits up to the first non-digit, 0 without digits. A number beyond
// 32 bits is held at the nearest 32-bit value rather than left undefined.
int32_t ReadDecimalInteger(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

bool IsAreaPortalEntity(const Entity& entity) {
  return std::strcmp(GetEntityValue(entity, "classname"), "func_areaportal") == 0;
}

// A func_areaportal entity is counted before its block, so its warnings come
// out ahead of anything its block prints.
void WarnOfAreaPortal(const Entity& entity) {
  if (ReadDecimalInteger(GetEntityValue(entity, "style")) != portals_written + 1) {
    std::fputs("Warning: areaportal style/number mismatch\n", MessageStream());
  }
  if (portals_written >= num_portal_brushes) {
    std::fputs("Warning: more areaportals than areaportal brushes\n", MessageStream());
  }
}

// The world is model 0 whatever its keys say. Any other entity takes a model
// only from a "model" value that begins with "*", and only then an origin
// and the rotating flag. Reads the entity only: nothing is printed.
EntityClass ClassifyEntity(const Entity& entity, int32_t entity_index) {
  EntityClass result;
  if (entity_index == 0) {
    result.model_number = 0;
    return result;
  }
  const char* model = GetEntityValue(entity, "model");
  if (model[0] == '*') {
    result.model_number = ReadDecimalInteger(model + 1);
    const char* origin = GetEntityValue(entity, "origin");
    if (origin[0] != '\0') std::sscanf(origin, "%f %f %f", &result.origin.x, &result.origin.y, &result.origin.z);
    result.rotating = std::strstr(GetEntityValue(entity, "classname"), "rotating") != nullptr;
  }
  result.area_portal = IsAreaPortalEntity(entity);
  return result;
}

// "model" and "origin" describe the brushes, which are written in place, so
// they are dropped for an entity with a model; "style" numbers the area
// portal, which its position in the file now says.
//
// The world's "mapversion" tells a compiler which dialect its sides are in,
// so the dialects that compilers read give their own: none for standard, 220
// first for valve220.
void WritePairs(const Entity& entity, const EntityClass& entity_class, bool world) {
  bool own_map_version = world && writer.format != MapFormat::kClassic;
  if (own_map_version && writer.format == MapFormat::kValve220) std::fputs("\"mapversion\" \"220\"\n", map_file);
  for (const EntityPair* pair = entity.pairs; pair != nullptr; pair = pair->next_pair) {
    const char* key = pair->key_text;
    if (own_map_version && std::strcmp(key, "mapversion") == 0) continue;
    if (entity_class.model_number != NO_MODEL && (std::strcmp(key, "model") == 0 || std::strcmp(key, "origin") == 0)) {
      continue;
    }
    if (entity_class.area_portal && std::strcmp(key, "style") == 0) continue;
    std::fprintf(map_file, "\"%s\" \"%s\"\n", key, pair->value_text);
  }
}

// Bit for bit: a negative zero moves a plane's distance as the arithmetic
// says, so only a plain zero shares the kept points.
bool HasNoOrigin(const Vec3& origin) {
  return (std::bit_cast<uint32_t>(origin.x) | std::bit_cast<uint32_t>(origin.y) | std::bit_cast<uint32_t>(origin.z)) == 0;
}

// Returns the sides whose projection the standard dialect could only
// approximate. Only reads shared state, so that it can run on any thread.
int32_t WriteBrushBlock(int32_t brush_index, int32_t contents, const Vec3& origin) {
  int32_t sides_not_held = 0;
  WriteMapLiteral("{\n");
  const LevelBrush& brush = BrushAt(brush_index, kCaller);
  int64_t end = int64_t{brush.first_side} + brush.side_count;
  for (int64_t s = brush.first_side; s < end; ++s) {
    const LevelBrushSide& side = BrushSideAt(s, kCaller);
    const LevelPlane* plane = &PlaneAt(side.plane_index, kCaller);
    // One line per side, written with one call.
    MapLine line;
    switch (writer.format) {
      case MapFormat::kClassic:
        if (writer.points_cache != nullptr && HasNoOrigin(origin)) {
          writer.points_cache->AppendPoints(line, side.plane_index, plane);
        } else {
          AppendSidePoints(line, plane, &origin);
        }
        AppendSideTexture(line, side.texinfo, contents, side.plane_index, writer.fields_cache);
        break;
      case MapFormat::kStandard: {
        ExactSidePoints points = ExactSidePointsOf(plane, &origin);
        AppendExactSidePoints(line, points);
        // The base axes a compiler takes are those of the plane it rebuilds.
        double face_normal[3];
        CompilerNormalOf(points, face_normal);
        if (!AppendStandardSideTexture(line, side.texinfo, contents, face_normal, origin)) ++sides_not_held;
        break;
      }
      case MapFormat::kValve220:
        AppendExactSidePoints(line, ExactSidePointsOf(plane, &origin));
        AppendValve220SideTexture(line, side.texinfo, contents, side.plane_index, origin);
        break;
    }
    line.WriteToMap();
  }
  WriteMapLiteral("}\n");
  return sides_not_held;
}

// Bit 15 of the low 16 contents bits, read as a signed 16-bit number, is its sign.
bool IsAreaPortalBrush(const LevelBrush& brush) { return (brush.contents & PORTAL_CONTENTS_BIT) != 0; }

void CollectPortalBrush(int32_t brush_index, int32_t model_number) {
  if (model_number != 0) std::fputs("Warning: areaportal brush not in worldspawn\n", MessageStream());
  if (num_portal_brushes == MAX_PORTAL_BRUSHES) {
    FatalError("WriteMap: more than %i areaportal brushes", MAX_PORTAL_BRUSHES);
  }
  portal_brushes[num_portal_brushes++] = brush_index;
}

// The owners come from brush_model, which holds only numbers of loaded models
// (or 0 when there are none), so a group past them is empty.
void GroupBrushesByModel() {
  std::array<int32_t, MAX_MAP_MODELS + 1>& model_brushes_start = writer.model_brushes_start;
  model_brushes_start.fill(0);
  for (int32_t i = 0; i < num_brushes; ++i) ++model_brushes_start[brush_model[i] + 1];
  for (int32_t m = 0; m < MAX_MAP_MODELS; ++m) model_brushes_start[m + 1] += model_brushes_start[m];
  std::array<int32_t, MAX_MAP_MODELS> next;
  std::copy(model_brushes_start.begin(), model_brushes_start.end() - 1, next.begin());
  for (int32_t i = 0; i < num_brushes; ++i) writer.model_brushes[next[brush_model[i]]++] = i;
}

// The model brushes of every entity, in the order the map takes them, as
// one sequence of block positions: a segment per entity with a model.
struct BlockSegment {
  int64_t first_position;
  int32_t first;  // its model's group in model_brushes, first to end
  int32_t end;
  Vec3 origin;
};

struct ModelGroup {
  int32_t first = 0;
  int32_t end = 0;
};

ModelGroup GroupOf(int32_t m) {
  if (m < 0 || m >= MAX_MAP_MODELS) return {};
  return {writer.model_brushes_start[m], writer.model_brushes_start[m + 1]};
}

std::vector<BlockSegment> BlockSegments() {
  std::vector<BlockSegment> segments;
  int64_t position = 0;
  for (int32_t e = 0; e < num_entities; ++e) {
    EntityClass entity_class = ClassifyEntity(entity_table[e], e);
    if (entity_class.model_number == NO_MODEL) continue;
    ModelGroup group = GroupOf(entity_class.model_number);
    segments.push_back({position, group.first, group.end, entity_class.origin});
    position += group.end - group.first;
  }
  return segments;
}

int64_t BlockCount(const std::vector<BlockSegment>& segments) {
  if (segments.empty()) return 0;
  return segments.back().first_position + (segments.back().end - segments.back().first);
}

// The sides of the blocks, counted up to limit: a level that names one model
// from many entities has far more blocks than brushes.
int64_t SidesUpTo(const std::vector<BlockSegment>& segments, int64_t limit) {
  int64_t sides = 0;
  for (const BlockSegment& segment : segments) {
    for (int32_t k = segment.first; k < segment.end; ++k) {
      sides += BrushAt(writer.model_brushes[k], kCaller).side_count;
      if (sides >= limit) return sides;
    }
  }
  return sides;
}

// The block at a position, as the writer would write it there; area-portal
// brushes wait for their entity and have none here.
int32_t FormatBlockAt(const std::vector<BlockSegment>& segments, int64_t position) {
  auto after = std::upper_bound(segments.begin(), segments.end(), position,
                                [](int64_t p, const BlockSegment& segment) { return p < segment.first_position; });
  const BlockSegment& segment = *(after - 1);
  int32_t i = writer.model_brushes[static_cast<size_t>(segment.first + (position - segment.first_position))];
  const LevelBrush& brush = BrushAt(i, kCaller);
  return IsAreaPortalBrush(brush) ? 0 : WriteBrushBlock(i, brush.contents, segment.origin);
}

// Where the model brushes' blocks come from: formatted ahead on other
// processors, or here, one after the other.
struct BlockSource {
  BrushBlockPipeline* pipeline = nullptr;
  const BlockSegment* segment = nullptr;  // of the entity being written
};

// Everything a model's pass prints stays here, in brush order, whichever
// thread formatted the blocks.
void WriteModelBrushes(const EntityClass& entity_class, const BlockSource& source) {
  int32_t m = entity_class.model_number;
  ModelGroup group = GroupOf(m);
  for (int32_t k = group.first; k < group.end; ++k) {
    int32_t i = writer.model_brushes[k];
    const LevelBrush& brush = BrushAt(i, kCaller);
    if (IsAreaPortalBrush(brush)) {
      CollectPortalBrush(i, m);
      continue;
    }
    writer.sides_not_held += source.pipeline != nullptr
                                 ? source.pipeline->WriteBlock(source.segment->first_position + (k - group.first))
                                 : WriteBrushBlock(i, brush.contents, entity_class.origin);
    // The index in the whole brush table, so the running value stays below 100.
    if (m == 0) {
      char line[kProgressLineMax];
      PrintProgressText(line, FormatProgressLine(line, m, static_cast<double>(i) / num_brushes * 100));
    }
    FlushProgress();
  }
  if (m == 0) {
    PrintProgress("model %i: %6.3f%%\n", m, 100.0);
  } else {
    PrintProgress("model %i/%i\r", m, num_models - 1);
  }
}

// An entity that finds no collected brush left gets none; it still takes its
// place, so the entities after it keep theirs.
void WriteAreaPortalBrush(const EntityClass& entity_class) {
  if (portals_written < num_portal_brushes) {
    int32_t b = portal_brushes[portals_written];
    writer.sides_not_held +=
        WriteBrushBlock(b, BrushAt(b, kCaller).contents & ~PORTAL_CONTENTS_BIT, entity_class.origin);
  }
  ++portals_written;
}

void WriteOriginBrush(const EntityClass& entity_class) {
  WriteMapLiteral("{\n");
  for (const LevelPlane& plane : origin_brush_planes) {
    switch (writer.format) {
      case MapFormat::kClassic:
        WriteSidePoints(&plane, &entity_class.origin);
        WriteMapLiteral("e1u1/origin 0 0 0 1 1\n");
        break;
      case MapFormat::kStandard:
        WriteExactSidePoints(ExactSidePointsOf(&plane, &entity_class.origin));
        WriteStandardOriginTexture();
        break;
      case MapFormat::kValve220:
        WriteExactSidePoints(ExactSidePointsOf(&plane, &entity_class.origin));
        WriteValve220OriginTexture(plane);
        break;
    }
  }
  WriteMapLiteral("}\n");
}

void WriteEntities(const std::vector<BlockSegment>& segments, BrushBlockPipeline* pipeline) {
  size_t next_segment = 0;
  for (int32_t e = 0; e < num_entities; ++e) {
    const Entity& entity = entity_table[e];
    EntityClass entity_class = ClassifyEntity(entity, e);
    if (entity_class.area_portal) WarnOfAreaPortal(entity);
    WriteMapLiteral("{\n");
    WritePairs(entity, entity_class, e == 0);
    if (entity_class.model_number != NO_MODEL) {
      WriteModelBrushes(entity_class, {pipeline, pipeline != nullptr ? &segments[next_segment] : nullptr});
      ++next_segment;
    }
    if (entity_class.area_portal) WriteAreaPortalBrush(entity_class);
    if (entity_class.rotating) WriteOriginBrush(entity_class);
    WriteMapLiteral("}\n");
  }
}

// The records the level's sides name: the texinfo slots from 0 to the
// largest named.
int32_t NamedTexinfoSlots() {
  int32_t largest = 0;
  for (int32_t s = 0; s < num_brush_sides; ++s) largest = std::max<int32_t>(largest, brushsides[s].texinfo);
  return largest + 1;
}

// Alone on this thread, a classic map keeps each side's recovered texture
// fields, and, for a level whose sides share their planes, each plane's
// points.
void WriteEntitiesOnThisThread(const std::vector<BlockSegment>& segments) {
  PlanePointsCache points;
  SideFieldsCache fields;
  struct Kept {
    ~Kept() {
      writer.points_cache = nullptr;
      writer.fields_cache = nullptr;
    }
  } kept;
  if (writer.format == MapFormat::kClassic) {
    if (PlanePointsCache::WorthIt() && points.Prepare()) writer.points_cache = &points;
    if (fields.Prepare(NamedTexinfoSlots())) writer.fields_cache = &fields;
  }
  WriteEntities(segments, nullptr);
}

}  // namespace

void WriteMap(MapFormat format) {
  writer.format = format;
  writer.sides_not_held = 0;
  num_portal_brushes = 0;
  portals_written = 0;
  GroupBrushesByModel();
  PrintProgress("--- WriteMap ---\n");
  if (format == MapFormat::kValve220) PrepareValve220RecordTexts();
  std::vector<BlockSegment> segments = BlockSegments();
  int64_t block_count = BlockCount(segments);
  if (BrushBlockPipeline::WorthIt(block_count, SidesUpTo(segments, BrushBlockPipeline::kSidesWorthHelpers))) {
    BrushBlockPipeline pipeline(block_count,
                                [&segments](int64_t position) { return FormatBlockAt(segments, position); });
    WriteEntities(segments, &pipeline);
  } else {
    WriteEntitiesOnThisThread(segments);
  }
  if (writer.sides_not_held != 0) {
    std::fprintf(MessageStream(),
                 "Warning: the standard format cannot hold the texture projection of %i sides; --format valve220 can\n",
                 writer.sides_not_held);
  }
}

void ResetMapWriter() {
  portal_brushes.fill(0);
  num_portal_brushes = 0;
  portals_written = 0;
  // Field by field: the grouping is too large for a temporary on the stack.
  writer.format = MapFormat::kClassic;
  writer.sides_not_held = 0;
  writer.model_brushes_start.fill(0);
  writer.model_brushes.fill(0);
}
