#include "korvex/writing/map_plan.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "entities/entity_table.h"
#include "korvex/analysis/brush_model.h"
#include "common/process_state.h"
#include "korvex/korvex_run.h"
#include "testing/captured_output.h"
#include "testing/level_builder.h"

namespace {

// A world of two boxes with an area-portal brush between them in brush
// order, a rotating door, a second entity that claims the door's model, an
// area portal and an entity without brushes.
TestLevel PlannedLevel() {
  TestLevel level;
  level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
  uint16_t first = static_cast<uint16_t>(level.AddBoxBrush({0, 0, 0}, {64, 64, 64}));
  uint16_t portal = static_cast<uint16_t>(level.AddBoxBrush({64, 0, 0}, {72, 64, 64}, PORTAL_CONTENTS_BIT | 1));
  uint16_t second = static_cast<uint16_t>(level.AddBoxBrush({72, 0, 0}, {128, 64, 64}));
  uint16_t door = static_cast<uint16_t>(level.AddBoxBrush({0, 0, 64}, {8, 64, 128}));
  level.AddModel({first, portal, second});
  level.AddModel({door});
  level.entities =
      "{\n\"classname\" \"worldspawn\"\n}\n"
      "{\n\"classname\" \"func_door_rotating\"\n\"model\" \"*1\"\n\"origin\" \"8 16 24\"\n}\n"
      "{\n\"classname\" \"func_rotating\"\n\"model\" \"*1\"\n}\n"
      "{\n\"classname\" \"func_areaportal\"\n\"style\" \"1\"\n}\n"
      "{\n\"classname\" \"info_player_start\"\n}\n";
  return level;
}

MapPlan PlanOf(const TestLevel& level, const std::vector<FillerBrush>& fillers) {
  ResetProcessState();
  LoadIntoTables(level);
  BrushOwnership ownership;
  StdoutOf([&] {
    ParseEntityLump();
    SetBrushModel(ownership);
  });
  return PlanMap(ownership, fillers);
}

struct ExpectedBlock {
  MapBlock::Kind kind;
  int32_t brush;  // kBrush only
  int32_t contents;
};

struct ExpectedRange {
  int64_t first_block;
  int64_t end_block;
};

// Each entity's blocks lie in its own range, in entity order: the blocks of
// its model pass first, then the world's fillers, the portal brush and the
// origin cube, and no block belongs to two entities or to none.
TEST(PlanMap, EachEntityHasItsOwnRangeOfBlocks) {
  FillerBrush filler;
  for (int axis = 0; axis < 6; ++axis) filler.planes.push_back({{1, 0, 0}, static_cast<float>(axis), 0});
  const std::vector<FillerBrush> fillers = {filler, filler};
  MapPlan plan = PlanOf(PlannedLevel(), fillers);
  ResetProcessState();

  using Kind = MapBlock::Kind;
  const ExpectedBlock expected_blocks[] = {
      {Kind::kBrush, 0, 1},          {Kind::kBrush, 2, 1},        {Kind::kSealFiller, 0, 1}, {Kind::kSealFiller, 0, 1},
      {Kind::kBrush, 3, 1},          {Kind::kOriginCube, 0, 0},   {Kind::kOriginCube, 0, 0},
      {Kind::kBrush, 1, 1},  // the portal brush, without the portal bit
  };
  const ExpectedRange expected_ranges[] = {{0, 4}, {4, 6}, {6, 7}, {7, 8}, {8, 8}};

  ASSERT_EQ(plan.blocks.size(), std::size(expected_blocks));
  for (size_t b = 0; b < plan.blocks.size(); ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    EXPECT_EQ(plan.blocks[b].kind, expected_blocks[b].kind);
    if (expected_blocks[b].kind == Kind::kBrush) {
      EXPECT_EQ(plan.blocks[b].brush, expected_blocks[b].brush);
    }
    EXPECT_EQ(plan.blocks[b].contents, expected_blocks[b].contents);
    EXPECT_EQ(plan.blocks[b].filler != nullptr, expected_blocks[b].kind == Kind::kSealFiller);
  }
  EXPECT_EQ(plan.blocks[5].origin.x, 8);
  EXPECT_EQ(plan.blocks[5].origin.z, 24);
  EXPECT_EQ(plan.blocks[2].filler, &fillers[0]);
  EXPECT_EQ(plan.blocks[3].filler, &fillers[1]);
  ASSERT_EQ(plan.block_sides.size(), plan.blocks.size());
  EXPECT_EQ(std::accumulate(plan.block_sides.begin(), plan.block_sides.end(), 0), 8 * 6);

  ASSERT_EQ(plan.entities.size(), std::size(expected_ranges));
  for (size_t e = 0; e < plan.entities.size(); ++e) {
    SCOPED_TRACE("entity " + std::to_string(e));
    const PlannedEntity& planned = plan.entities[e];
    EXPECT_EQ(planned.first_block, expected_ranges[e].first_block);
    EXPECT_EQ(planned.end_block, expected_ranges[e].end_block);
    // The writer puts one block in the map for each block step of the pass,
    // from the first of the range, and the rest of the range after it.
    int64_t next = planned.first_block;
    for (int32_t k = planned.first_step; k < planned.end_step; ++k) {
      const ModelPassStep& step = plan.steps[static_cast<size_t>(k)];
      if (step.kind != ModelPassStep::Kind::kBlock) continue;
      ASSERT_LT(next, planned.end_block) << "a block step past the entity's range";
      EXPECT_EQ(plan.blocks[static_cast<size_t>(next)].kind, Kind::kBrush);
      EXPECT_EQ(plan.blocks[static_cast<size_t>(next)].brush, step.brush);
      ++next;
    }
  }
  EXPECT_EQ(plan.entities[2].earlier_claim, 1);
}

}  // namespace
