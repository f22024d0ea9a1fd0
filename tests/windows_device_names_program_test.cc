// The names Windows keeps for its devices get what their POSIX counterparts
// get: NUL takes the output and keeps nothing, as /dev/null does, and CON
// and CONOUT$ are the console, as a terminal's name is: without a console
// they cannot be opened, as /dev/tty cannot without a terminal.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <cstdio>
#include <string>
#include <vector>

#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

struct Tool {
  const char* name;
  std::string program;
};

std::vector<Tool> Tools() { return {{"korvex", KorvexProgram()}, {"pellix", PellixProgram()}}; }

RunOptions In(const ScratchDir& scratch) {
  RunOptions options;
  options.working_directory = scratch.path();
  return options;
}

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

TEST(WindowsDeviceNames, NulTakesTheOutputAndKeepsNothing) {
  for (const Tool& tool : Tools()) {
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SampleLevelWithBoxes(20)));
    ProgramRun to_file = RunProgram(tool.program, {"in.bsp", "out"}, In(scratch));
    ASSERT_EQ(to_file.exit_status, 0);
    std::remove(scratch.Path("out").c_str());
    for (const char* name : {"NUL", "nul"}) {
      SCOPED_TRACE(std::string(tool.name) + " into " + name);
      ProgramRun run = RunProgram(tool.program, {"in.bsp", name}, In(scratch));
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.output, to_file.output);
      EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"in.bsp"});
    }
  }
}

// Standard output goes to a file here, so the console is not standard
// output: where there is one it takes the output, and where there is none
// (a test run under Wine) its name cannot be opened.
TEST(WindowsDeviceNames, TheConsoleIsATerminal) {
  std::FILE* console = std::fopen("CONOUT$", "w");
  bool has_console = console != nullptr;
  if (console != nullptr) std::fclose(console);
  for (const Tool& tool : Tools()) {
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SampleLevel()));
    for (const char* name : {"CON", "CONOUT$", "con"}) {
      SCOPED_TRACE(std::string(tool.name) + " into " + name);
      ProgramRun run = RunProgram(tool.program, {"-q", "in.bsp", name}, In(scratch));
      if (has_console) {
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.output, "");
      } else {
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_TRUE(StartsWith(run.output, std::string(kErrorFrame) + "Error opening " + name + ": ")) << run.output;
      }
      EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"in.bsp"});
    }
  }
}

}  // namespace
#endif
