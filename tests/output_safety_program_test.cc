// A failing run never costs the user a file: the target keeps its earlier
// content and no partial file is left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kWriteFailure = Framed("File write failure");

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A level whose map is about 100 KiB, well over the file size limit below.
std::vector<uint8_t> LevelWithALargeMap() { return BuildLevelFile(SampleLevelWithBoxes(200)); }

// A level of about 200 KiB, well over the file size limit below.
std::vector<uint8_t> LargeLevel() { return BuildLevelFile(SampleLevelWithLighting(200000)); }

#ifndef _WIN32
// The shell's file size limit stands in for a full disk: writes past it fail
// with an error (the signal it would raise is ignored) instead of succeeding.
RunOptions FullDiskAfter(int kib, const std::string& directory) {
  RunOptions options;
  options.working_directory = directory;
  options.shell_prefix = "ulimit -f " + std::to_string(kib * 2) + " && trap '' XFSZ && ";
  return options;
}

TEST(OutputSafety, PellixOnAFullDiskKeepsTheEarlierOutput) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), LargeLevel());
  std::vector<uint8_t> earlier(5000, 0x11);
  WriteFileBytes(scratch.Path("out.bsp"), earlier);
  ProgramRun run = RunProgram(PellixProgram(), {"in.bsp", "out.bsp"}, FullDiskAfter(64, scratch.path()));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, kWriteFailure)) << run.output;
  EXPECT_EQ(ReadFileBytes(scratch.Path("out.bsp")), earlier);
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out.bsp"}));
}

TEST(OutputSafety, KorvexOnAFullDiskKeepsTheEarlierMap) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), LevelWithALargeMap());
  WriteFileText(scratch.Path("out.map"), "earlier map\n");
  ProgramRun run = RunProgram(KorvexProgram(), {"in.bsp", "out.map"}, FullDiskAfter(16, scratch.path()));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, kWriteFailure)) << run.output;
  EXPECT_EQ(ReadFileText(scratch.Path("out.map")), "earlier map\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out.map"}));
}

TEST(OutputSafety, PellixInPlaceOnAFullDiskKeepsTheLevel) {
  ScratchDir scratch;
  std::vector<uint8_t> level = LargeLevel();
  WriteFileBytes(scratch.Path("level.bsp"), level);
  ProgramRun run = RunProgram(PellixProgram(), {"level.bsp", "level.bsp"}, FullDiskAfter(64, scratch.path()));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, kWriteFailure)) << run.output;
  EXPECT_EQ(ReadFileBytes(scratch.Path("level.bsp")), level);
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"level.bsp"});
}
#endif

TEST(OutputSafety, PellixInPlaceReplacesTheLevel) {
  ScratchDir scratch;
  std::vector<uint8_t> level = LargeLevel();
  WriteFileBytes(scratch.Path("level.bsp"), level);
  WriteFileBytes(scratch.Path("copy.bsp"), level);
  RunOptions options;
  options.working_directory = scratch.path();
  ASSERT_EQ(RunProgram(PellixProgram(), {"copy.bsp", "expected.bsp"}, options).exit_status, 0);
  ProgramRun run = RunProgram(PellixProgram(), {"level.bsp", "level.bsp"}, options);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(scratch.Path("level.bsp")), ReadFileBytes(scratch.Path("expected.bsp")));
  EXPECT_NE(ReadFileBytes(scratch.Path("level.bsp")), level);
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"copy.bsp", "expected.bsp", "level.bsp"}));
}

TEST(OutputSafety, KorvexStoppingWhileWritingLeavesTheEarlierMap) {
  ScratchDir scratch;
  TestLevel level = SampleLevel();
  level.planes[level.brushsides[level.brushes.back().first_side].plane_index].normal = {NAN, NAN, NAN};
  WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(level));
  WriteFileText(scratch.Path("out.map"), "earlier map\n");
  RunOptions options;
  options.working_directory = scratch.path();
  ProgramRun run = RunProgram(KorvexProgram(), {"in.bsp", "out.map"}, options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, Framed("BaseWindingForPlane: no axis found")))
      << run.output;
  EXPECT_EQ(ReadFileText(scratch.Path("out.map")), "earlier map\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out.map"}));
}

TEST(OutputSafety, OutputIntoAMissingFolderNamesTheTarget) {
  const struct {
    std::string program;
    std::vector<uint8_t> level;
    const char* output;
  } cases[] = {{KorvexProgram(), LevelWithALargeMap(), "absent/out.map"},
               {PellixProgram(), LargeLevel(), "absent/out.bsp"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.output);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), test.level);
    std::string target = scratch.Path(test.output);
    ProgramRun run = RunProgram(test.program, {scratch.Path("in.bsp"), target});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(EndsWith(run.output, Framed("Error opening " + target + ": " + std::strerror(ENOENT))))
        << run.output;
  }
}

}  // namespace
