// The order of a map, decided once before anything is written: for every
// entity, what its block holds, and the one sequence of brush blocks that
// the writer puts in the map, whichever thread formats them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/vec3.h"
#include "korvex/analysis/brush_model.h"
#include "korvex/analysis/seal_fillers.h"
#include "level/level_records.h"

// More area-portal brushes than this end the run.
inline constexpr int MAX_PORTAL_BRUSHES = 1024;

// The six faces of the 32-unit cube around (0, 0, 0) that becomes a rotating
// entity's origin brush once moved by its origin. They are kept apart from the
// level's plane table, so a level that fills that table still decompiles.
inline constexpr std::array<LevelPlane, 6> origin_brush_planes = {{
    {{1, 0, 0}, 16, 0},
    {{-1, 0, 0}, 16, 0},
    {{0, 1, 0}, 16, 0},
    {{0, -1, 0}, 16, 0},
    {{0, 0, 1}, 16, 0},
    {{0, 0, -1}, 16, 0},
}};

// A brush block: a brush of the level with the contents its sides are
// written with, the generated origin cube moved by its entity's origin, or a
// generated caulk filler of the world.
struct MapBlock {
  enum class Kind : uint8_t { kBrush, kOriginCube, kSealFiller };
  Kind kind;
  int32_t brush;  // kBrush: the brush's index in the brush table
  int32_t contents;
  Vec3 origin;
  const FillerBrush* filler = nullptr;  // kSealFiller: its planes, owned by the run
};

// One brush of a model's pass, in brush-table order.
struct ModelPassStep {
  enum class Kind : uint8_t {
    kBlock,          // written: the next block of the map
    kPortalBrush,    // an area-portal brush, collected for a func_areaportal entity
    kTooManyPortals  // one area-portal brush beyond the list: the run stops here
  };
  Kind kind;
  int32_t brush;
};

inline constexpr int32_t NO_MODEL = -1;
inline constexpr int32_t NO_CLAIM = -1;

// How one entity is written.
struct PlannedEntity {
  int32_t model_number = NO_MODEL;  // whose brushes the entity receives
  bool area_portal = false;         // func_areaportal: gets the next area-portal brush
  // The area-portal warnings, printed before the block.
  bool style_mismatch = false;  // "style" is not its place among the portal entities plus 1
  bool no_portal_left = false;  // more func_areaportal entities than collected brushes
  // The entity that claimed the same model first, or NO_CLAIM: a model's
  // brushes are written once, in the block of its first claim.
  int32_t earlier_claim = NO_CLAIM;
  const char* model_text = "";  // the "model" value, for the warning of a later claim
  // The model pass: steps first_step up to end_step.
  int32_t first_step = 0;
  int32_t end_step = 0;
  // The entity's blocks: first_block up to end_block of the plan's blocks.
  // Those of its model pass come first, one for each step that writes a
  // block; after them come the world's seal fillers, the entity's area-portal
  // brush and its origin cube, each when it has one.
  int64_t first_block = 0;
  int64_t end_block = 0;
};

struct MapPlan {
  std::vector<PlannedEntity> entities;  // as many as the entity table holds
  std::vector<ModelPassStep> steps;
  std::vector<MapBlock> blocks;  // in map order
  std::vector<int32_t> block_sides;  // the sides each block lists, beside blocks
};

// Plans every entity of entity_table with the owners in ownership, and the
// fillers in the world's block, which must outlive the plan. Reads the
// tables only; prints nothing. A level with more area-portal brushes than
// the list holds is planned up to the step where the run stops.
MapPlan PlanMap(const BrushOwnership& ownership, const std::vector<FillerBrush>& fillers);
