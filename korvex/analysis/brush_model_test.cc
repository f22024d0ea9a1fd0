/*
 * Builds small partition trees in the global level tables, runs SetBrushModel over them and checks
 * both the owners it leaves and the text it prints. Leafs are added first, nodes then refer to
 * them, and a model takes a node or leaf reference as its root. Models are numbered in the order
 * they are added, and many tests put an empty model 0 first, because claims over owner 0 print
 * nothing.
 */
#include "korvex/analysis/brush_model.h"

#include <gtest/gtest.h>

#include "common/process_state.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"
#include "testing/level_builder.h"

namespace {


// Builds the ownership inputs straight into the level tables.
class BrushOwnershipTest : public testing::Test {
 protected:
  // The Add helpers append at the global counts, so every test needs the tables empty. Ownership
  // is cleared too, since a walk compares each brush with its previous owner.
  void SetUp() override {
    ResetProcessState();
    ownership = {};
  }
  // Returns the leaf's index, not a reference; callers wrap it in LeafReference before using it as
  // a child or root.
  static int AddLeaf(std::initializer_list<uint16_t> brush_numbers) {
    LevelLeaf& leaf = leafs[num_leafs];
    // Taken before the loop below advances num_leaf_brushes, so it is the start of this leaf's
    // range.
    leaf.first_leaf_brush = static_cast<uint16_t>(num_leaf_brushes);
    leaf.leaf_brush_count = static_cast<uint16_t>(brush_numbers.size());
    for (uint16_t brush : brush_numbers) leafbrushes[num_leaf_brushes++] = brush;
    return num_leafs++;
  }
  // The children are stored unchecked, so a node may name one that is added later, as the chain
  // and the cycle below do.
  static int AddNode(int32_t child0, int32_t child1) {
    nodes[num_nodes].children[0] = child0;
    nodes[num_nodes].children[1] = child1;
    return num_nodes++;
  }
  static void AddModel(int32_t root) { models[num_models++].root_node = root; }
  std::string Walk() {
    return StdoutOf([this] { SetBrushModel(ownership); });
  }
  ::BrushOwnership ownership;
  const std::array<int32_t, MAX_MAP_BRUSHES>& brush_model = ownership.brush_model;
};

TEST_F(BrushOwnershipTest, LaterModelsTakeBrushesFromTheWorldSilently) {
  num_brushes = 20;
  AddModel(AddNode(LeafReference(AddLeaf({0, 1, 17})), LeafReference(AddLeaf({2}))));
  for (int m = 1; m <= 3; ++m) AddModel(LeafReference(AddLeaf({})));
  // Brush 17 already belongs to model 0, but owner 0 also means unclaimed, so model 4 takes it
  // without a warning.
  AddModel(LeafReference(AddLeaf({17})));
  EXPECT_EQ(Walk(), "");
  EXPECT_EQ(brush_model[17], 4);
  EXPECT_EQ(brush_model[0], 0);
  EXPECT_EQ(brush_model[2], 0);
}

TEST_F(BrushOwnershipTest, TwoNonWorldModelsWarnOnceAndTheLaterWins) {
  num_brushes = 20;
  AddModel(LeafReference(AddLeaf({})));
  AddModel(LeafReference(AddLeaf({})));
  // The second leaf finds brush 17 owned by model 2 itself, which is no change of owner, so only
  // model 5 warns.
  AddModel(AddNode(LeafReference(AddLeaf({17})), LeafReference(AddLeaf({17}))));
  AddModel(LeafReference(AddLeaf({})));
  AddModel(LeafReference(AddLeaf({})));
  AddModel(LeafReference(AddLeaf({17, 3})));
  EXPECT_EQ(Walk(), "Warning: odd, brush 17, 2 and 5\n");
  EXPECT_EQ(brush_model[17], 5);
  EXPECT_EQ(brush_model[3], 5);
}

TEST_F(BrushOwnershipTest, WalksDepthFirstWithChildZeroFirst) {
  AddModel(LeafReference(AddLeaf({})));
  // Model 1 owns all three brushes first, so that each claim by model 2 prints a line and the
  // output shows the visiting order: 5 and 6 under the inner node, then 4.
  AddModel(LeafReference(AddLeaf({4, 5, 6})));
  int inner = AddNode(LeafReference(AddLeaf({5})), LeafReference(AddLeaf({6})));
  AddModel(AddNode(inner, LeafReference(AddLeaf({4}))));
  EXPECT_EQ(Walk(),
            "Warning: odd, brush 5, 1 and 2\n"
            "Warning: odd, brush 6, 1 and 2\n"
            "Warning: odd, brush 4, 1 and 2\n");
}

// Leafs are marked once per walk; a later model walking the same tree must
// still find and claim every brush.
TEST_F(BrushOwnershipTest, ModelsSharingATreeEachWalkItsLeafs) {
  num_brushes = 10;
  int shared = AddLeaf({5, 6});
  int inner = AddNode(LeafReference(shared), LeafReference(shared));
  int root = AddNode(inner, LeafReference(shared));
  AddModel(LeafReference(AddLeaf({})));
  AddModel(root);
  AddModel(root);
  // This root is the leaf itself, not the node that models 1 and 2 share, so it gets a walk of its
  // own.
  AddModel(LeafReference(shared));
  EXPECT_EQ(Walk(),
            "Warning: odd, brush 5, 1 and 2\n"
            "Warning: odd, brush 6, 1 and 2\n"
            "Warning: odd, brush 5, 2 and 3\n"
            "Warning: odd, brush 6, 2 and 3\n");
  EXPECT_EQ(brush_model[5], 3);
  EXPECT_EQ(brush_model[6], 3);
}

// Models that share a root claim its brushes in the order the walk first
// reaches them (9, 3, 7 here, not leaf or brush order), warning where the
// owner changes, also after another model took one of them in between.
TEST_F(BrushOwnershipTest, ModelsSharingARootClaimInFirstReachedOrder) {
  num_brushes = 10;
  int root = AddNode(LeafReference(AddLeaf({9, 3, 9})), LeafReference(AddLeaf({3, 7})));
  AddModel(LeafReference(AddLeaf({})));
  AddModel(root);
  AddModel(root);
  // Takes brush 3 between two walks of the shared root, so model 4 reports 3 as its previous owner
  // there and 2 for the others.
  AddModel(LeafReference(AddLeaf({3})));
  AddModel(root);
  EXPECT_EQ(Walk(),
            "Warning: odd, brush 9, 1 and 2\n"
            "Warning: odd, brush 3, 1 and 2\n"
            "Warning: odd, brush 7, 1 and 2\n"
            "Warning: odd, brush 3, 2 and 3\n"
            "Warning: odd, brush 9, 2 and 4\n"
            "Warning: odd, brush 3, 3 and 4\n"
            "Warning: odd, brush 7, 2 and 4\n");
  EXPECT_EQ(brush_model[9], 4);
  EXPECT_EQ(brush_model[3], 4);
  EXPECT_EQ(brush_model[7], 4);
}

TEST_F(BrushOwnershipTest, AnEmptyLeafBrushRangeIsAcceptedAtAnyFirstIndex) {
  num_brushes = 4;
  AddLeaf({2});
  // The level has one leaf brush, so these starts lie at the end of the list, just past it and far
  // past it.
  for (uint16_t first : {uint16_t{1}, uint16_t{2}, uint16_t{65535}}) {
    leafs[num_leafs].first_leaf_brush = first;
    leafs[num_leafs].leaf_brush_count = 0;
    AddModel(LeafReference(num_leafs++));
  }
  AddModel(LeafReference(0));
  EXPECT_EQ(Walk(), "");
  EXPECT_EQ(brush_model[2], 3);
}

TEST_F(BrushOwnershipTest, NoModelsLeaveEveryBrushWithTheWorld) {
  num_brushes = 3;
  AddLeaf({1, 2});
  EXPECT_EQ(Walk(), "");
  EXPECT_EQ(brush_model[1], 0);
}

TEST_F(BrushOwnershipTest, AChainAsDeepAsTheNodeTableIsWalked) {
  int leaf = AddLeaf({7});
  // Each node leads to the next and also to the leaf. Entering a node removes one pending
  // reference and adds two, so at the bottom MAX_MAP_NODES + 1 are waiting, exactly the room the
  // walk reserves.
  for (int i = 0; i < MAX_MAP_NODES; ++i) {
    int32_t next = i + 1 < MAX_MAP_NODES ? i + 1 : LeafReference(leaf);
    AddNode(next, LeafReference(leaf));
  }
  AddModel(LeafReference(AddLeaf({})));
  AddModel(0);
  EXPECT_EQ(Walk(), "");
  EXPECT_EQ(brush_model[7], 1);
}

// The builders are plain function pointers, so their lambdas capture nothing; they can call the
// Add helpers because those are static.
struct BadTree {
  const char* name;
  void (*build)();
  const char* message;
};

TEST_F(BrushOwnershipTest, RefusesReferencesOutsideTheTablesAndCycles) {
  const BadTree cases[] = {
      {"node past the table",
       [] {
         AddModel(AddNode(5, LeafReference(AddLeaf({}))));
       },
       "SetBrushModel: model 0 reaches node 5, but the level has 1 nodes"},
      {"leaf past the table",
       [] { AddModel(LeafReference(3)); },
       "SetBrushModel: model 0 reaches leaf 3, but the level has 0 leafs"},
      {"leaf brushes past the table",
       [] {
         AddLeaf({1});
         // The range now runs from 0 to 3 while only one leaf brush exists.
         leafs[0].leaf_brush_count = 4;
         AddModel(LeafReference(0));
       },
       "SetBrushModel: model 0, leaf 0 lists leaf brushes 0 to 3, but the level has 1"},
      {"brush number past the limit",
       [] { AddModel(LeafReference(AddLeaf({8192}))); },
       "SetBrushModel: model 0, leaf 0 names brush 8192, beyond the limit of 8192 brushes"},
      {"cycle",
       [] {
         AddModel(LeafReference(AddLeaf({})));
         // Node 0 names node 1 before it exists, and node 1 names node 0 back, so the walk goes 0,
         // 1, leaf 0 and then meets 0 again.
         int first = AddNode(1, LeafReference(0));
         AddNode(LeafReference(0), first);
         AddModel(first);
       },
       "SetBrushModel: model 1 reaches node 0 twice; its tree is not a tree"},
  };
  for (const BadTree& test : cases) {
    SCOPED_TRACE(test.name);
    // The framework runs SetUp once per test, not per row; without this, rows would pile up in the
    // tables and change the counts in the messages.
    SetUp();
    test.build();
    EXPECT_EQ(StdoutOfStop([this] { SetBrushModel(ownership); }), Framed(test.message));
  }
}

}  // namespace
