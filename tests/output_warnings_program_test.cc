// What cannot be tidied once the output is in place is said, not kept
// quiet: a temporary copy that stays, a mode that could not be set. Each is
// a warning naming the file and what is left, and the run still succeeds.
// The failures are injected into the system calls with strace.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/ci_environment.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The sanitizers' leak check cannot run in a traced process.
constexpr char kNoLeakCheckUnderATracer[] = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" ";

bool FaultsCanBeInjected() {
  static const bool can = std::system("strace -f -o /dev/null -e inject=fchmod:error=EPERM true 2> /dev/null") == 0;
  return can;
}

// A run of program on in.bsp into out, with the faults strace injects.
ProgramRun RunWithFault(const std::string& program, const ScratchDir& scratch, const std::string& fault) {
  RunOptions options;
  options.working_directory = scratch.path();
  options.shell_prefix = "umask 022 && " + std::string(kNoLeakCheckUnderATracer) + "strace -f -o /dev/null -e inject=" +
                         fault + " ";
  return RunProgram(program, {"in.bsp", "out"}, options);
}

mode_t ModeOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(OutputWarnings, WhatCannotBeTidiedIsAWarning) {
  if (!FaultsCanBeInjected()) {
    if (RunningInCi()) FAIL() << "strace cannot inject faults here";
    GTEST_SKIP() << "strace cannot inject faults here";
  }
  for (bool korvex : {true, false}) {
    SCOPED_TRACE(korvex ? "korvex" : "pellix");
    std::string program = korvex ? KorvexProgram() : PellixProgram();
    ScratchDir reference;
    WriteFileBytes(reference.Path("in.bsp"), BuildLevelFile(SampleLevelWithBoxes(20)));
    RunOptions in_reference;
    in_reference.working_directory = reference.path();
    ProgramRun plain = RunProgram(program, {"in.bsp", "out"}, in_reference);
    ASSERT_EQ(plain.exit_status, 0);
    std::vector<uint8_t> expected = ReadFileBytes(reference.Path("out"));

    {
      SCOPED_TRACE("the temporary copy of an in-place copy cannot be removed");
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), ReadFileBytes(reference.Path("in.bsp")));
      WriteFileText(scratch.Path("out"), "earlier\n");
      fs::create_hard_link(scratch.Path("out"), scratch.Path("second"));
      ProgramRun run = RunWithFault(program, scratch, "unlink,unlinkat:error=EACCES");
      EXPECT_EQ(run.exit_status, 0);
      std::vector<std::string> left;
      for (const std::string& name : FilesIn(scratch.path())) {
        if (name.rfind(".partial-", 0) == 0) left.push_back(name);
      }
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(run.output, plain.output + "Warning: out is written, but its temporary copy " + left[0] +
                                " could not be removed: " + std::strerror(EACCES) + "; it may be deleted\n");
      EXPECT_EQ(ReadFileBytes(scratch.Path(left[0])), expected);
      EXPECT_EQ(ReadFileBytes(scratch.Path("out")), expected);
      EXPECT_EQ(ReadFileBytes(scratch.Path("second")), expected);
    }
    {
      SCOPED_TRACE("the new file cannot be given its mode");
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), ReadFileBytes(reference.Path("in.bsp")));
      ProgramRun run = RunWithFault(program, scratch, "fchmod:error=EPERM");
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.output, plain.output + "Warning: out is written, but its mode could not be set to 0644: " +
                                std::strerror(EPERM) + "; it is left 0600\n");
      EXPECT_EQ(ReadFileBytes(scratch.Path("out")), expected);
      EXPECT_EQ(ModeOf(scratch.Path("out")), 0600u);
      EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out"}));
    }
  }
}

}  // namespace
#endif
