// Both programs under a limit on their address space (ulimit -v): whatever
// the limit, a run ends with its whole output, or with the framed
// out-of-memory stop and exit status 1, the target as it was and no
// temporary file beside it. A container that cannot grow stops the run as
// the tracked allocator does, instead of an exception that nothing catches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "testing/capacity_level.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace {

#ifndef _WIN32
const std::regex kOutOfMemoryTail(
    "\n\\*{12} ERROR \\*{12}\nOut of memory! malloc failed for [0-9]+ bytes! [0-9]+ bytes already used!\n$");

RunOptions LimitedTo(long kib, const std::string& directory) {
  RunOptions options;
  options.working_directory = directory;
  if (kib > 0) options.shell_prefix = "ulimit -v " + std::to_string(kib) + " && ";
  return options;
}

// The smallest limit, in steps of a MiB, under which the program starts at
// all: below it the system cannot even map its image and kills it. The
// shell that waits for it says so, into /dev/null.
long StartingLimitKib(const std::string& program) {
  for (long kib = 4096; kib < 256 * 1024; kib += 1024) {
    std::string probe = "( ulimit -v " + std::to_string(kib) + " && " + ProgramCommand(program) +
                        " --version; exit $? ) > /dev/null 2>&1 < /dev/null";
    int result = std::system(probe.c_str());
    if (WIFEXITED(result) && WEXITSTATUS(result) == 0) return kib;
  }
  return -1;
}

// A sanitizer or an emulator needs more address space than these limits
// leave.
#if defined(PROGRAMS_SANITIZED) || defined(PROGRAMS_EMULATED)
constexpr bool kLimitsLeaveTheProgramsRoom = false;
#else
constexpr bool kLimitsLeaveTheProgramsRoom = true;
#endif

TEST(OutOfMemoryProgram, EveryLimitOnTheAddressSpaceEndsWholeOrWithTheFramedStop) {
  if (!kLimitsLeaveTheProgramsRoom) {
    GTEST_SKIP() << "a sanitizer or an emulator needs more address space than these limits leave";
  }
  // pellix holds a lighting lump past its table as a block of its own, so
  // that some limits leave room for the program and not for the level.
  const TestLevel capacity = CapacityLevel(1);
  const TestLevel large_lighting = SampleLevelWithLighting(8 << 20);
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> options;
    const TestLevel& level;
    std::string output;
  };
  const Case cases[] = {
      {"korvex, valve220, sealed", KorvexProgram(), {"--format", "valve220", "--seal"}, capacity, "out.map"},
      {"pellix", PellixProgram(), {}, large_lighting, "out.bsp"},
  };
  // From where the program starts to past what the level needs on one
  // processor and where the first helper thread's stack fits, in steps that
  // meet each of its large allocations. Near a limit the C library's
  // allocator slows down a good deal, so the scan stops there.
  constexpr long kScanKib = 16 * 1024;
  constexpr long kStepKib = 512;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(c.level));
    std::vector<std::string> arguments = c.options;
    arguments.push_back("in.bsp");
    arguments.push_back(c.output);
    ProgramRun unlimited = RunProgram(c.program, arguments, LimitedTo(0, scratch.path()));
    ASSERT_EQ(unlimited.exit_status, 0) << unlimited.output;
    std::vector<uint8_t> whole = ReadFileBytes(scratch.Path(c.output));
    long start = StartingLimitKib(c.program);
    ASSERT_GT(start, 0) << "the program does not start under any limit tried";
    int stops = 0;
    int whole_runs = 0;
    for (long kib = start; kib < start + kScanKib; kib += kStepKib) {
      SCOPED_TRACE("ulimit -v " + std::to_string(kib));
      WriteFileText(scratch.Path(c.output), "earlier\n");
      ProgramRun run = RunProgram(c.program, arguments, LimitedTo(kib, scratch.path()));
      EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", c.output}));
      if (run.exit_status == 0) {
        ++whole_runs;
        EXPECT_TRUE(ReadFileBytes(scratch.Path(c.output)) == whole) << "the output differs";
        continue;
      }
      ++stops;
      EXPECT_EQ(run.exit_status, 1) << run.output << run.error_output;
      EXPECT_TRUE(std::regex_search(run.output, kOutOfMemoryTail)) << run.output << run.error_output;
      EXPECT_EQ(run.error_output, "");
      EXPECT_EQ(ReadFileText(scratch.Path(c.output)), "earlier\n");
    }
    EXPECT_GT(stops, 0) << "no limit was tight enough to stop the run";
    EXPECT_GT(whole_runs, 0) << "no limit was loose enough for the run";
  }
}
#endif

}  // namespace
