#include "korvex/writing/map_writer.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "entities/entity_table.h"
#include "korvex/writing/brush_block_pipeline.h"
#include "korvex/dialects/map_line.h"
#include "korvex/writing/map_text.h"
#include "korvex/writing/progress_line.h"
#include "korvex/writing/side_line_cache.h"
#include "level/level_access.h"
#include "level/level_tables.h"

namespace {

constexpr char kCaller[] = "WriteMap";

// "model" and "origin" describe the brushes, which are written in place, so
// they are dropped for an entity with a model; "style" numbers the area
// portal, which its position in the file now says. The dialect decides what
// the world's block says of the dialect itself.
void WritePairs(const Entity& entity, const PlannedEntity& planned, bool world, const DialectWriter& dialect) {
  if (world) WriteMapText(dialect.WorldPairsFirst(), std::strlen(dialect.WorldPairsFirst()));
  for (const EntityPair* pair = entity.pairs; pair != nullptr; pair = pair->next_pair) {
    const char* key = pair->key_text;
    if (world && dialect.DropsWorldPair(key)) continue;
    if (planned.model_number != NO_MODEL && (std::strcmp(key, "model") == 0 || std::strcmp(key, "origin") == 0)) {
      continue;
    }
    if (planned.area_portal && std::strcmp(key, "style") == 0) continue;
    // "\"%s\" \"%s\"\n", in pieces: a pair may be longer than a map line holds.
    WriteMapLiteral("\"");
    WriteMapText(key, std::strlen(key));
    WriteMapLiteral("\" \"");
    WriteMapText(pair->value_text, std::strlen(pair->value_text));
    WriteMapLiteral("\"\n");
  }
}

// What a filler's sides are written with.
constexpr GeneratedSurface kCaulkSurface = {kCaulkTexture, kSolidContents, kCaulkFlags};

// Writes one block of the plan through WriteMapText in dialect and returns
// the sides whose projection the dialect could only approximate. Here the
// sides of a block are chosen: every side of the brush that sides writes, in
// the order it gives, the line of a side that brushes share made once
// (lines). Runs on any thread, under the contract written on DialectWriter;
// sides is only read.
int32_t WriteBrushBlock(DialectWriter& dialect, const BrushSideSelection& sides, SideLineCache& lines,
                        const MapBlock& block) {
  int32_t sides_not_held = 0;
  WriteMapLiteral("{\n");
  if (block.kind == MapBlock::Kind::kOriginCube) {
    for (const LevelPlane& plane : origin_brush_planes) {
      MapLine line;
      dialect.AppendOriginSide(line, plane, block.origin);
      WriteMapText(line.data(), line.size());
    }
  } else if (block.kind == MapBlock::Kind::kSealFiller) {
    for (const LevelPlane& plane : block.filler->planes) {
      MapLine line;
      dialect.AppendGeneratedSide(line, plane, kCaulkSurface);
      WriteMapText(line.data(), line.size());
    }
  } else {
    const LevelBrush& brush = BrushAt(block.brush, kCaller);
    int64_t end = int64_t{brush.first_side} + brush.side_count;
    sides.ForEachWrittenInOrder(brush.first_side, end, [&](int64_t s) {
      const LevelBrushSide& side = BrushSideAt(s, kCaller);
      SideToWrite to_write{side.plane_index, &PlaneAt(side.plane_index, kCaller), side.texinfo, block.contents,
                           &block.origin};
      // One line per side, written with one call.
      bool held = lines.WriteSide(s, block.contents, block.origin,
                                  [&](MapLine& line) { return dialect.AppendSide(line, to_write); });
      if (!held) ++sides_not_held;
    });
  }
  WriteMapLiteral("}\n");
  return sides_not_held;
}

// Puts the plan's blocks in the map in order: formatted ahead on other
// processors, or here, one after the other.
class BlockWriter {
 public:
  BlockWriter(const MapPlan& plan, DialectWriter& dialect, const BrushSideSelection& sides, bool with_helpers)
      : plan_(plan), dialect_(dialect), sides_(sides) {
    lines_.Prepare();
    if (!with_helpers) return;
    pipeline_ = std::make_unique<BrushBlockPipeline>(
        std::span<const int32_t>(plan_.block_sides), [this](int64_t position) {
          return WriteBrushBlock(dialect_, sides_, lines_, plan_.blocks[static_cast<size_t>(position)]);
        });
  }

  void WriteNext() {
    int64_t position = next_++;
    sides_not_held_ += pipeline_ != nullptr
                           ? pipeline_->WriteBlock(position)
                           : WriteBrushBlock(dialect_, sides_, lines_, plan_.blocks[static_cast<size_t>(position)]);
  }

  // The blocks from the next one up to end.
  void WriteUpTo(int64_t end) {
    while (next_ < end) WriteNext();
  }

  int32_t sides_not_held() const { return sides_not_held_; }

 private:
  const MapPlan& plan_;
  DialectWriter& dialect_;
  const BrushSideSelection& sides_;
  SideLineCache lines_;  // made before the helpers start, and outlives them
  std::unique_ptr<BrushBlockPipeline> pipeline_;
  int64_t next_ = 0;
  int32_t sides_not_held_ = 0;
};

// Everything a model's pass prints stays here, in brush order, whichever
// thread formatted the blocks.
void WriteModelPass(const PlannedEntity& planned, const MapPlan& plan, BlockWriter& blocks) {
  int32_t m = planned.model_number;
  for (int32_t k = planned.first_step; k < planned.end_step; ++k) {
    const ModelPassStep& step = plan.steps[static_cast<size_t>(k)];
    if (step.kind != ModelPassStep::Kind::kBlock) {
      // Nothing of an area-portal brush is written here, and no progress.
      if (m != 0) std::fputs("Warning: areaportal brush not in worldspawn\n", MessageStream());
      if (step.kind == ModelPassStep::Kind::kTooManyPortals) {
        FatalError("WriteMap: more than %i areaportal brushes", MAX_PORTAL_BRUSHES);
      }
      continue;
    }
    blocks.WriteNext();
    // The index in the whole brush table, so the running value stays below 100.
    if (m == 0) {
      char line[kProgressLineMax];
      PrintProgressText(line, FormatProgressLine(line, m, static_cast<double>(step.brush) / num_brushes * 100));
    }
    FlushProgress();
  }
  if (m == 0) {
    PrintProgress("model %i: %6.3f%%\n", m, 100.0);
  } else {
    PrintProgress("model %i/%i\r", m, num_models - 1);
  }
}

void WriteEntity(int32_t e, const PlannedEntity& planned, const MapPlan& plan, const DialectWriter& dialect,
                 BlockWriter& blocks) {
  const Entity& entity = entity_table[e];
  if (planned.style_mismatch) std::fputs("Warning: areaportal style/number mismatch\n", MessageStream());
  if (planned.no_portal_left) std::fputs("Warning: more areaportals than areaportal brushes\n", MessageStream());
  WriteMapLiteral("{\n");
  WritePairs(entity, planned, e == 0, dialect);
  if (planned.earlier_claim != NO_CLAIM) {
    std::fprintf(MessageStream(), "Warning: entity %i claims model %s of entity %i; its brushes are written once\n",
                 e, planned.model_text, planned.earlier_claim);
  } else if (planned.model_number != NO_MODEL) {
    WriteModelPass(planned, plan, blocks);
  }
  // The blocks after the model pass: the world's fillers, the area-portal
  // brush, the origin cube.
  blocks.WriteUpTo(planned.end_block);
  WriteMapLiteral("}\n");
}

}  // namespace

void WriteMap(const MapContent& content, DialectWriter& dialect, OutputSink& map) {
  SendMapTextTo send(map);
  PrintProgress("--- WriteMap ---\n");
  const MapPlan& plan = content.plan;
  bool with_helpers = BrushBlockPipeline::WorthIt(plan.block_sides);
  dialect.Prepare(with_helpers);
  BlockWriter blocks(plan, dialect, content.sides, with_helpers);
  for (size_t e = 0; e < plan.entities.size(); ++e) {
    WriteEntity(static_cast<int32_t>(e), plan.entities[e], plan, dialect, blocks);
  }
  dialect.Finish(blocks.sides_not_held());
}
