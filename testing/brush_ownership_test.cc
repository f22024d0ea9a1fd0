/*
 * Builds small levels in memory, turns them into level file bytes and runs the ownership functions
 * on those bytes. Both tests are tables of cases, and each case starts from a fresh set of six
 * boxes, so no case sees another's models. The first test compares owners, reached flags and the
 * number of faults; the second feeds the ownership it gets into the bounds check and compares the
 * report lines word for word.
 */
#include "testing/brush_ownership.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/level_builder.h"

namespace {

// One level and what should come out of it. build adds models to the six boxes; owners and reached
// have one entry per brush; faults is only a count, so the wording of a fault is free to change.
struct OwnershipCase {
  const char* name;
  std::function<void(TestLevel&)> build;
  std::vector<int32_t> owners;
  std::vector<bool> reached;
  size_t faults;
};

// Six unit boxes, brushes 0 to 5, before each case adds its models.
TestLevel SixBrushes() {
  TestLevel level;
  level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
  for (int b = 0; b < 6; ++b) {
    // Brush b runs from 16b to 16b + 8 along x, which puts brush 5 at 80 to 88, with gaps of 8
    // between neighbours.
    float x = static_cast<float>(16 * b);
    level.AddBoxBrush({x, 0, 0}, {x + 8, 8, 8});
  }
  return level;
}

TEST(LevelFileOwnership, LastModelWhoseTreeListsABrushOwnsIt) {
  const OwnershipCase cases[] = {
      {"no models", [](TestLevel&) {}, {0, 0, 0, 0, 0, 0}, {false, false, false, false, false, false}, 0},
      {"a brush no leaf lists stays with the world",
       [](TestLevel& level) {
         level.AddModel({0, 1});
         level.AddModel({2});
       },
       {0, 0, 1, 0, 0, 0},
       {true, true, true, false, false, false},
       0},
      {"the world, then model 4",
       [](TestLevel& level) {
         level.AddModel({3});
         // Models without brushes, added only to move the next one up to number 4.
         for (int m = 1; m < 4; ++m) level.AddModel({});
         level.AddModel({3});
       },
       {0, 0, 0, 4, 0, 0},
       {false, false, false, true, false, false},
       0},
      {"model 2, then model 5",
       [](TestLevel& level) {
         level.AddModel({});
         level.AddModel({});
         level.AddModel({1});
         level.AddModel({});
         level.AddModel({});
         level.AddModel({1});
       },
       {0, 5, 0, 0, 0, 0},
       {false, true, false, false, false, false},
       0},
      {"two leaves of one model under a node, either child",
       [](TestLevel& level) {
         level.AddModel({});
         // Brush 2 is in both leaves, so a brush listed twice by one model is covered too.
         int first = level.AddLeaf({4, 2});
         int second = level.AddLeaf({2, 5});
         level.AddModelWithRoot(level.AddNode(LeafReference(first), LeafReference(second)));
       },
       {0, 0, 1, 0, 1, 1},
       {false, false, true, false, true, true},
       0},
      {"a node that two parents share",
       [](TestLevel& level) {
         // The shared node is both children of the root, so the walk meets it twice; that must not
         // count as a fault.
         int shared = level.AddNode(LeafReference(level.AddLeaf({0})), LeafReference(level.AddLeaf({1})));
         level.AddModelWithRoot(level.AddNode(shared, shared));
       },
       {0, 0, 0, 0, 0, 0},
       {true, true, false, false, false, false},
       0},
      {"a root of -1 is leaf 0",
       [](TestLevel& level) {
         // Added before any model, so that this leaf is number 0, the one that -1 names.
         level.AddLeaf({5});
         level.AddModel({});
         level.AddModelWithRoot(-1);
       },
       {0, 0, 0, 0, 0, 1},
       {false, false, false, false, false, true},
       0},
      {"references past the tables are stepped over",
       [](TestLevel& level) {
         // Two of the four faults come from here: child 7 is past the nodes and leaf 9 past the
         // leafs. The next model gives the other two, a run longer than the list and brush 77 of
         // 6.
         level.AddModelWithRoot(level.AddNode(7, LeafReference(9)));
         level.AddModel({1, 77});
         // Claims five entries where two were written; brush 1 must still be found.
         level.leafs.back().leaf_brush_count = 5;
       },
       {0, 1, 0, 0, 0, 0},
       {false, true, false, false, false, false},
       4},
  };
  for (const OwnershipCase& test : cases) {
    SCOPED_TRACE(test.name);
    TestLevel level = SixBrushes();
    test.build(level);
    LevelFileOwnership ownership = OwnershipOfLevelFile(BuildLevelFile(level));
    EXPECT_EQ(ownership.owner, test.owners);
    EXPECT_EQ(ownership.reached, test.reached);
    EXPECT_EQ(ownership.faults.size(), test.faults);
  }
}

TEST(LevelFileOwnership, ABrushOutsideItsModelsBoundsIsNamed) {
  struct BoundsCase {
    const char* name;
    Vec3 mins, maxs;
    std::vector<std::string> outside;
  };
  // The tolerance is 1.0 throughout. In the second case brush 0 starts at 0, below the minimum of
  // 0.5 but above 0.5 - 1, so nothing is reported.
  const BoundsCase cases[] = {
      {"inside", {-1, -1, -1}, {89, 9, 9}, {}},
      {"within the tolerance", {0.5f, 0.5f, 0.5f}, {88, 8, 8}, {}},
      {"one brush past the top",
       {-1, -1, -1},
       {70, 9, 9},
       {"brush 5 of model 0 spans 80 to 88 on axis 0, outside the model's -1 to 70"}},
      {"below on another axis",
       {-1, 2, -1},
       {89, 9, 9},
       {"brush 0 of model 0 spans 0 to 8 on axis 1, outside the model's 2 to 9",
        "brush 5 of model 0 spans 0 to 8 on axis 1, outside the model's 2 to 9"}},
      {"no bounds stored", {0, 0, 0}, {0, 0, 0}, {}},
  };
  for (const BoundsCase& test : cases) {
    SCOPED_TRACE(test.name);
    TestLevel level = SixBrushes();
    // Brush 1 is nobody's and lies outside every bound; it is not checked.
    level.brushsides[6].plane_index = static_cast<uint16_t>(level.AddPlane({1, 0, 0}, 5000));
    // Only the two ends of the row, brushes 0 and 5, are reached and so checked.
    level.AddModel({0, 5});
    level.models[0].mins = test.mins;
    level.models[0].maxs = test.maxs;
    std::vector<uint8_t> file = BuildLevelFile(level);
    EXPECT_EQ(BrushesOutsideTheirModel(file, OwnershipOfLevelFile(file), 1.0), test.outside);
  }
}

}  // namespace
