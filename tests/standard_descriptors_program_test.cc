// A run started with a standard descriptor closed never writes its messages
// into its output, and texts meant for standard output that cannot get there
// are a failure, not a success.
#include <gtest/gtest.h>

#ifndef _WIN32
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

struct Tool {
  const char* name;
  std::string program;
};

std::vector<Tool> Tools() { return {{"korvex", KorvexProgram()}, {"pellix", PellixProgram()}}; }

RunOptions In(const ScratchDir& scratch, const std::string& redirections = "") {
  RunOptions options;
  options.working_directory = scratch.path();
  options.redirections = redirections;
  options.binary_output = true;
  return options;
}

// The output file and standard output of a run with every descriptor open.
struct Reference {
  std::vector<uint8_t> file;
  std::string messages;  // of the run with a file as output
  std::string piped;
};
Reference ReferenceRun(const Tool& tool, const std::vector<uint8_t>& level) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), level);
  ProgramRun to_file = RunProgram(tool.program, {"in.bsp", "out"}, In(scratch));
  EXPECT_EQ(to_file.exit_status, 0);
  ProgramRun piped = RunProgram(tool.program, {"in.bsp", "-"}, In(scratch));
  EXPECT_EQ(piped.exit_status, 0);
  return {ReadFileBytes(scratch.Path("out")), to_file.output, piped.output};
}

TEST(StandardDescriptors, AClosedDescriptorNeverReceivesTheOutputOrTheMessages) {
  enum Shown { kNothing, kMessages, kOutput };  // what standard output holds
  const struct {
    const char* what;
    const char* output;
    const char* redirections;
    int status;
    bool file_written;
    Shown shown;
  } cases[] = {
      {"standard output closed, output to a file", "out", ">&-", 0, true, kNothing},
      {"standard error closed, output to -", "-", "2>&-", 0, false, kOutput},
      {"standard input closed", "out", "<&-", 0, true, kMessages},
      {"all three closed, output to a file", "out", "<&- >&- 2>&-", 0, true, kNothing},
  };
  std::vector<uint8_t> level = BuildLevelFile(SampleLevelWithBoxes(20));
  for (const Tool& tool : Tools()) {
    Reference reference = ReferenceRun(tool, level);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool.name) + ": " + c.what);
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), level);
      ProgramRun run = RunProgram(tool.program, {"in.bsp", c.output}, In(scratch, c.redirections));
      EXPECT_EQ(run.exit_status, c.status) << run.output << run.error_output;
      if (c.file_written) {
        EXPECT_EQ(ReadFileBytes(scratch.Path("out")), reference.file);
      }
      EXPECT_EQ(run.output, c.shown == kOutput ? reference.piped : c.shown == kMessages ? reference.messages : "");
      EXPECT_EQ(FilesIn(scratch.path()), c.file_written ? (std::vector<std::string>{"in.bsp", "out"})
                                                         : std::vector<std::string>{"in.bsp"});
    }
  }
}

TEST(StandardDescriptors, DashWithStandardOutputClosedIsRefused) {
  std::vector<uint8_t> level = BuildLevelFile(SampleLevel());
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), level);
    ProgramRun run = RunProgram(tool.program, {"-q", "in.bsp", "-"}, In(scratch, ">&-"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.error_output, Framed("refusing to write to standard output: it is closed"));
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"in.bsp"});
  }
}

// A name for a standard descriptor that was closed at start is what it was
// before /dev/null took the number: a descriptor that is not open. A name
// for standard output is standard output, whose messages go to standard
// error, so the error is seen there.
TEST(StandardDescriptors, TheNameOfAClosedDescriptorCannotBeOpened) {
  std::vector<uint8_t> level = BuildLevelFile(SampleLevel());
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), level);
    ProgramRun run = RunProgram(tool.program, {"-q", "in.bsp", "/dev/stdout"}, In(scratch, ">&-"));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error_output, Framed(std::string("Error opening /dev/stdout: ") + std::strerror(EBADF)));
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"in.bsp"});
    ProgramRun error = RunProgram(tool.program, {"-q", "in.bsp", "/dev/stderr"}, In(scratch, "2>&-"));
    EXPECT_EQ(error.exit_status, 1);
    EXPECT_EQ(error.output, Framed(std::string("Error opening /dev/stderr: ") + std::strerror(EBADF)));
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"in.bsp"});
  }
}

// Help, version and the usage text are all the run does: one that cannot be
// written ends with status 1 and says why on standard error.
TEST(StandardDescriptors, TextsThatCannotReachStandardOutputFail) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } texts[] = {
      {"help", {"--help"}},
      {"version", {"--version"}},
      {"no arguments", {}},
      {"usage error", {"--bogus"}},
  };
  const struct {
    const char* redirections;
    std::string message;
  } outputs[] = {
      {">&-", "Error writing standard output: it is closed\n"},
      {"> /dev/full", std::string("Error writing standard output: ") + std::strerror(ENOSPC) + "\n"},
  };
  for (const Tool& tool : Tools()) {
    for (const auto& text : texts) {
      for (const auto& output : outputs) {
        SCOPED_TRACE(std::string(tool.name) + ": " + text.what + " " + output.redirections);
        ScratchDir scratch;
        ProgramRun run = RunProgram(tool.program, text.arguments, In(scratch, output.redirections));
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.error_output, output.message);
        EXPECT_TRUE(FilesIn(scratch.path()).empty());
      }
    }
  }
}

}  // namespace
#endif
