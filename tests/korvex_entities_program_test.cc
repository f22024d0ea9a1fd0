// korvex on levels whose entity text is good, includes a file, or is broken.
#include <gtest/gtest.h>

#include <string>

#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {


// The sample level's world holds brushes 0 to 13 and the area portal 14;
// brush 15 is the door of model 1.
constexpr char kSampleWorldProgress[] =
    "--- WriteMap ---\n"
    "model 0:  0.000%\rmodel 0:  6.250%\rmodel 0: 12.500%\rmodel 0: 18.750%\rmodel 0: 25.000%\r"
    "model 0: 31.250%\rmodel 0: 37.500%\rmodel 0: 43.750%\rmodel 0: 50.000%\rmodel 0: 56.250%\r"
    "model 0: 62.500%\rmodel 0: 68.750%\rmodel 0: 75.000%\rmodel 0: 81.250%\rmodel 0: 100.000%\n";

// Swaps only the entity text of the sample level, so its brushes and their progress lines stay the
// same whatever text is given. The program runs inside the scratch directory with bare file names,
// because $include names are looked up from the working directory.
ProgramRun RunOnEntities(const ScratchDir& scratch, const std::string& entities) {
  TestLevel level = SampleLevel();
  level.entities = entities;
  WriteFileBytes(scratch.Path("level.bsp"), BuildLevelFile(level));
  RunOptions options;
  options.working_directory = scratch.path();
  return RunProgram(KorvexProgram(), {"level.bsp", "out.map"}, options);
}

struct MalformedCase {
  const char* name;
  std::string entities;
  std::string message;
};

TEST(KorvexEntities, MalformedEntityTextStopsBeforeTheOutputIsOpened) {
  const MalformedCase cases[] = {
      {"value on the next line", "{\n\"classname\"\n\"worldspawn\"\n}\n", "Line 1 is incomplete\n'\"worldspawn\"\n}\n'\n"},
      {"missing closing brace", "{\n\"classname\" \"worldspawn\"\n",
       Framed("ParseEntity: EOF without closing brace")},
      {"stray text", "{\n}\nworldspawn\n", Framed("ParseEntity: { not found")},
      {"include from outside", "$include ../secret.txt\n{\n}\n",
       std::string(kErrorFrame) +
           "PushScriptFile: refusing to include ../secret.txt: an included file must lie inside the working "
           "directory\n"},
  };
  for (const MalformedCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchDir scratch;
    // An earlier map is put where the output goes. Opening that file for writing would empty it,
    // so finding the old text afterwards proves the run stopped sooner.
    WriteFileText(scratch.Path("out.map"), "earlier map\n");
    ProgramRun run = RunOnEntities(scratch, test.entities);
    EXPECT_EQ(run.exit_status, 1);
    // The output has to end with the message: the SetBrushModel heading of a good run must not
    // appear after the entity text has failed.
    EXPECT_EQ(run.output, std::string(kKorvexBanner) + "--- LoadBSPFile ---\n" + test.message);
    EXPECT_EQ(ReadFileText(scratch.Path("out.map")), "earlier map\n");
  }
}

TEST(KorvexEntities, GoodEntityTextLetsTheRunGoOn) {
  ScratchDir scratch;
  ProgramRun run = RunOnEntities(scratch, SampleLevel().entities);
  EXPECT_EQ(run.exit_status, 0);
  // Progress counts in sixteenths, as the level has 16 brushes. Brush 13 gives 13 / 16 = 81.250%,
  // and the portal and the door add no step before 100%.
  EXPECT_EQ(run.output, std::string(kKorvexBanner) + "--- LoadBSPFile ---\n--- SetBrushModel ---\n" + kSampleWorldProgress +
                            "model 1/1\r\n");
}

TEST(KorvexEntities, IncludedFilesAreReadFromTheWorkingDirectory) {
  ScratchDir scratch;
  WriteFileText(scratch.Path("lights.txt"), "{\n\"classname\" \"light\"\n}\n");
  ProgramRun run = RunOnEntities(scratch, "{\n\"classname\" \"worldspawn\"\n}\n$include lights.txt\n");
  EXPECT_EQ(run.exit_status, 0);
  // The new text has no entity for the door's model, so the line "model 1/1" is missing and only
  // the closing newline follows the progress.
  EXPECT_EQ(run.output, std::string(kKorvexBanner) +
                            "--- LoadBSPFile ---\nentering lights.txt\nreturning to memory buffer\n"
                            "--- SetBrushModel ---\n" + kSampleWorldProgress + "\n");
  // The included entity follows the world's block.
  std::string map = ReadTextModeFile(scratch.Path("out.map"));
  const std::string head = "{\n\"classname\" \"worldspawn\"\n{\n";
  // The first two braces close the world's last brush and the world itself, which ties the light
  // to the place right behind them.
  const std::string tail = "}\n}\n{\n\"classname\" \"light\"\n}\n";
  // Keeps the subtraction below from wrapping around on a short map, and makes sure the head and
  // the tail do not overlap.
  ASSERT_GT(map.size(), head.size() + tail.size());
  EXPECT_EQ(map.substr(0, head.size()), head);
  EXPECT_EQ(map.substr(map.size() - tail.size()), tail);
}

}  // namespace
