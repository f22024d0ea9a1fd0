/*
 * Runs the korvex program as a separate process and compares its exit status and exact output text
 * with what is expected. Each test builds its input in its own scratch directory, so leftovers of
 * one run can't affect another. The ownership test is driven by a table: each case adds models to
 * a shared set of brushes, and the warnings it expects must appear between two phase lines.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"

namespace {



// Without arguments the syntax is what was asked for: no reason, exit 0. The
// usage errors are in command_line_program_test.cc.
TEST(KorvexProgram, NoArgumentsPrintsBannerAndSyntax) {
  ScratchDir scratch;
  RunOptions options;
  // Running inside the scratch directory means a file created under a relative name would show up
  // in the emptiness check below.
  options.working_directory = scratch.path();
  ProgramRun run = RunProgram(KorvexProgram(), {}, options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, std::string(kKorvexBanner) + kKorvexSyntax);
  EXPECT_EQ(run.error_output, "");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "a file was created";
}

TEST(KorvexProgram, LevelThatFailsToLoadLeavesTheOutputUntouched) {
  ScratchDir scratch;
  std::string input = scratch.Path("broken.bsp");
  std::string output = scratch.Path("out.map");
  LevelLayout layout;
  // One below the accepted 38, with the rest of the layout left at its defaults.
  layout.version = 37;
  WriteFileBytes(input, BuildLevelFile(TestLevel{}, layout));
  // Existing text makes a truncated or replaced output visible after the failed run.
  WriteFileText(output, "earlier map\n");
  ProgramRun run = RunProgram(KorvexProgram(), {input, output});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, kKorvexBanner + std::string("--- LoadBSPFile ---\n") + Framed(input + " is version 37, not 38"));
  EXPECT_EQ(ReadFileText(output), "earlier map\n");
}

// An empty warnings string means that the phase must print nothing, not that its output is
// ignored.
struct OwnershipCase {
  const char* name;
  void (*build)(TestLevel&);
  const char* warnings;
};

TEST(KorvexProgram, OwnershipPhaseReportsConflicts) {
  const OwnershipCase cases[] = {
      {"world then model 4",
       [](TestLevel& level) {
         // Brush 1 is listed by models 0 and 4, yet no warning is expected when the earlier owner
         // is the world.
         level.AddModel({0, 1});
         for (int m = 1; m <= 3; ++m) level.AddModel({});
         level.AddModel({1});
       },
       ""},
      {"models 2 then 5",
       [](TestLevel& level) {
         level.AddModel({});
         level.AddModel({});
         // Models are numbered in the order they are added, so the third call makes model 2 and
         // the sixth model 5.
         level.AddModel({17});
         level.AddModel({});
         level.AddModel({});
         level.AddModel({17});
       },
       "Warning: odd, brush 17, 2 and 5\n"},
      {"model rooted at a leaf, listed twice",
       [](TestLevel& level) {
         level.AddModel({});
         int leaf = level.AddLeaf({3});
         // Both children are the same leaf, so the walk meets brush 3 twice under model 1; a
         // repeat within one model is no conflict.
         level.AddModelWithRoot(level.AddNode(LeafReference(leaf), LeafReference(leaf)));
       },
       ""},
  };
  for (const OwnershipCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchDir scratch;
    TestLevel level;
    level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
    // Twenty brushes give indices 0 to 19, enough for the highest one used, 17.
    for (int i = 0; i < 20; ++i) level.AddBoxBrush({0, 0, 0}, {8, 8, 8});
    test.build(level);
    std::string input = scratch.Path("level.bsp");
    WriteFileBytes(input, BuildLevelFile(level));
    ProgramRun run = RunProgram(KorvexProgram(), {input, scratch.Path("out.map")});
    EXPECT_EQ(run.exit_status, 0);
    // No entity text: the map is empty, and only the phase line follows.
    EXPECT_EQ(run.output, std::string(kKorvexBanner) + "--- LoadBSPFile ---\n--- SetBrushModel ---\n" + test.warnings +
                              "--- WriteMap ---\n\n");
    EXPECT_EQ(ReadFileText(scratch.Path("out.map")), "");
  }
}

}  // namespace
