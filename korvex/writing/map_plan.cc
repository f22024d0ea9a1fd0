#include "korvex/writing/map_plan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "entities/entity_table.h"
#include "level/level_tables.h"

namespace {

// Decimal like the standard string-to-integer conversion: leading blanks and
// a sign, digits up to the first non-digit, 0 without digits. A number beyond
// 32 bits is held at the nearest 32-bit value rather than left undefined.
int32_t ReadDecimalInteger(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Bit 15 of the low 16 contents bits, read as a signed 16-bit number, is its sign.
bool IsAreaPortalBrush(const LevelBrush& brush) { return (brush.contents & PORTAL_CONTENTS_BIT) != 0; }

// The brushes of each model, each group in brush-table order, so that a
// model's pass visits only its own brushes: with a thousand brush models the
// cost stays linear in the size of the level. Group m is
// brushes[start[m]] up to brushes[start[m + 1]]. The owners come from
// brush_model, which holds only numbers of loaded models (or 0 when there
// are none), so a group past them is empty.
struct ModelGroups {
  explicit ModelGroups(const BrushOwnership& ownership)
      : start(MAX_MAP_MODELS + 1, 0), brushes(static_cast<size_t>(num_brushes)) {
    const std::array<int32_t, MAX_MAP_BRUSHES>& brush_model = ownership.brush_model;
    for (int32_t i = 0; i < num_brushes; ++i) ++start[static_cast<size_t>(brush_model[i] + 1)];
    for (int32_t m = 0; m < MAX_MAP_MODELS; ++m) start[m + 1] += start[m];
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    for (int32_t i = 0; i < num_brushes; ++i) brushes[static_cast<size_t>(next[brush_model[i]]++)] = i;
  }
  std::vector<int32_t> start;
  std::vector<int32_t> brushes;
};

// Whether a model exists to be claimed: the world owns model 0 even in a
// level without models.
bool IsClaimable(int32_t model) { return model == 0 || (model > 0 && model < num_models); }

class Planner {
 public:
  Planner(const BrushOwnership& ownership, const std::vector<FillerBrush>& fillers)
      : groups_(ownership), fillers_(fillers), first_claim_(MAX_MAP_MODELS, NO_CLAIM) {}

  MapPlan Plan() {
    for (int32_t e = 0; e < num_entities && !stopped_; ++e) PlanEntity(e);
    return std::move(plan_);
  }

 private:
  // The world is model 0 whatever its keys say. Any other entity takes a
  // model only from a "model" value that begins with "*", and only then an
  // origin and the rotating flag.
  void PlanEntity(int32_t e) {
    const Entity& entity = entity_table[e];
    PlannedEntity planned;
    Vec3 origin = {0, 0, 0};
    bool rotating = false;
    if (e == 0) {
      planned.model_number = 0;
    } else {
      const char* model = GetEntityValue(entity, "model");
      if (model[0] == '*') {
        planned.model_number = ReadDecimalInteger(model + 1);
        planned.model_text = model;
        const char* origin_text = GetEntityValue(entity, "origin");
        if (origin_text[0] != '\0') std::sscanf(origin_text, "%f %f %f", &origin.x, &origin.y, &origin.z);
        rotating = std::strstr(GetEntityValue(entity, "classname"), "rotating") != nullptr;
      }
      planned.area_portal = std::strcmp(GetEntityValue(entity, "classname"), "func_areaportal") == 0;
    }
    // Counted before the block, so its warnings come out ahead of anything
    // its block prints.
    if (planned.area_portal) {
      planned.style_mismatch = ReadDecimalInteger(GetEntityValue(entity, "style")) != portals_planned_ + 1;
      planned.no_portal_left = portals_planned_ >= static_cast<int32_t>(portal_brushes_.size());
    }
    planned.first_step = static_cast<int32_t>(plan_.steps.size());
    planned.first_block = static_cast<int64_t>(plan_.blocks.size());
    if (planned.model_number != NO_MODEL) PlanModelPass(planned, e, origin);
    planned.end_step = static_cast<int32_t>(plan_.steps.size());
    if (e == 0 && !stopped_) PlanFillers();
    if (planned.area_portal && !stopped_) PlanPortalBrush(origin);
    if (rotating && !stopped_) {
      AddBlock({MapBlock::Kind::kOriginCube, 0, 0, origin}, static_cast<int32_t>(origin_brush_planes.size()));
    }
    planned.end_block = static_cast<int64_t>(plan_.blocks.size());
    plan_.entities.push_back(planned);
  }

  void PlanModelPass(PlannedEntity& planned, int32_t e, const Vec3& origin) {
    int32_t m = planned.model_number;
    if (IsClaimable(m)) {
      int32_t& first = first_claim_[static_cast<size_t>(m)];
      if (first != NO_CLAIM) {
        planned.earlier_claim = first;
        return;
      }
      first = e;
    }
    if (m < 0 || m >= MAX_MAP_MODELS) return;
    for (int32_t k = groups_.start[m]; k < groups_.start[m + 1]; ++k) {
      int32_t i = groups_.brushes[static_cast<size_t>(k)];
      const LevelBrush& brush = brushes[i];
      if (!IsAreaPortalBrush(brush)) {
        plan_.steps.push_back({ModelPassStep::Kind::kBlock, i});
        AddBlock({MapBlock::Kind::kBrush, i, brush.contents, origin}, brush.side_count);
        continue;
      }
      if (portal_brushes_.size() == MAX_PORTAL_BRUSHES) {
        plan_.steps.push_back({ModelPassStep::Kind::kTooManyPortals, i});
        stopped_ = true;
        return;
      }
      plan_.steps.push_back({ModelPassStep::Kind::kPortalBrush, i});
      portal_brushes_.push_back(i);
    }
  }

  // An entity that finds no collected brush left gets none; it still takes
  // its place, so the entities after it keep theirs.
  void PlanPortalBrush(const Vec3& origin) {
    if (portals_planned_ < static_cast<int32_t>(portal_brushes_.size())) {
      int32_t b = portal_brushes_[static_cast<size_t>(portals_planned_)];
      AddBlock({MapBlock::Kind::kBrush, b, brushes[b].contents & ~PORTAL_CONTENTS_BIT, origin}, brushes[b].side_count);
    }
    ++portals_planned_;
  }

  void PlanFillers() {
    for (const FillerBrush& filler : fillers_) {
      AddBlock({MapBlock::Kind::kSealFiller, 0, kSolidContents, {0, 0, 0}, &filler},
               static_cast<int32_t>(filler.planes.size()));
    }
  }

  void AddBlock(const MapBlock& block, int32_t sides) {
    plan_.blocks.push_back(block);
    plan_.block_sides.push_back(std::max(sides, 0));
  }

  ModelGroups groups_;
  const std::vector<FillerBrush>& fillers_;
  std::vector<int32_t> first_claim_;  // by model: the entity that claimed it first
  // Area-portal brushes in the order the passes meet them; the n-th
  // func_areaportal entity (counting from 0) receives entry n.
  std::vector<int32_t> portal_brushes_;
  int32_t portals_planned_ = 0;  // func_areaportal entities planned so far
  bool stopped_ = false;
  MapPlan plan_;
};

}  // namespace

MapPlan PlanMap(const BrushOwnership& ownership, const std::vector<FillerBrush>& fillers) {
  return Planner(ownership, fillers).Plan();
}
