// Outputs into pipes: a named pipe gets the whole output or none of it, is
// opened before any work so the run waits for its reader there, and an
// interrupt while a gathered output is copied out does not cut it short.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/shell_script.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A map of about 100 KiB, and the same level with a plane of no direction in
// its last brush, which stops korvex after most of the map is made.
std::vector<uint8_t> LevelWithALargeMap() { return BuildLevelFile(SampleLevelWithBoxes(200)); }
std::vector<uint8_t> LevelThatStopsLate() {
  TestLevel level = SampleLevelWithBoxes(200);
  level.planes[level.brushsides[level.brushes.back().first_side].plane_index].normal = {NAN, NAN, NAN};
  return BuildLevelFile(level);
}

TEST(PipeOutput, KorvexIntoANamedPipeSendsTheWholeMapOrNothing) {
  const struct {
    const char* what;
    std::vector<uint8_t> level;
    bool whole;
  } levels[] = {{"a level", LevelWithALargeMap(), true}, {"a level that stops part way", LevelThatStopsLate(), false}};
  const char* names[] = {"pipe", "link"};  // link leads to pipe
  std::string korvex = ProgramCommand(KorvexProgram());
  for (const auto& level : levels) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(level.what) + " into " + name);
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), level.level);
      WriteFileBytes(scratch.Path("good.bsp"), LevelWithALargeMap());
      ASSERT_EQ(RunShellScriptIn(scratch.path(), korvex + " -q good.bsp expected.map"), 0);
      ASSERT_EQ(RunShellScriptIn(scratch.path(), "mkfifo pipe && ln -s pipe link && { cat pipe > got & } && " + korvex +
                                                " -q in.bsp " + name + " > log 2>&1; echo $? > status; wait"),
                0);
      EXPECT_EQ(ReadFileText(scratch.Path("status")), level.whole ? "0\n" : "1\n");
      std::string log = ReadFileText(scratch.Path("log"));
      if (level.whole) {
        EXPECT_EQ(log, "");
        EXPECT_EQ(ReadFileText(scratch.Path("got")), ReadFileText(scratch.Path("expected.map")));
      } else {
        EXPECT_TRUE(EndsWith(log, Framed("BaseWindingForPlane: no axis found"))) << log;
        EXPECT_EQ(ReadFileText(scratch.Path("got")), "");
      }
    }
  }
}

// As a shell's "> pipe" does, the run opens a named pipe before it reads the
// level and waits there for a reader, rather than after all its work.
TEST(PipeOutput, ANamedPipeIsOpenedBeforeAnyWork) {
  for (const std::string& program : {KorvexProgram(), PellixProgram()}) {
    SCOPED_TRACE(program);
    ScratchDir scratch;
    ASSERT_EQ(RunShellScriptIn(scratch.path(), "mkfifo pipe && { " + ProgramCommand(program) +
                                              " -q missing.bsp pipe > log 2>&1 & } && pid=$! && sleep 1 && "
                                              "if kill -0 $pid; then echo waiting > state; else echo ended > state; "
                                              "fi; timeout 20 cat pipe > got; wait $pid; echo $? > status"),
              0);
    EXPECT_EQ(ReadFileText(scratch.Path("state")), "waiting\n");
    EXPECT_EQ(ReadFileText(scratch.Path("status")), "1\n");
    EXPECT_EQ(ReadFileText(scratch.Path("log")), Framed("Error opening missing.bsp: " + std::string(std::strerror(ENOENT))));
    EXPECT_EQ(ReadFileText(scratch.Path("got")), "");
  }
}

// The tests' own pellix, which holds a gathered copy once its first block is
// out until the file "release" exists.
std::string HeldCopyPellix() { return HELD_COPY_PELLIX; }
constexpr size_t kCopyBlock = 1 << 16;

// Once a gathered output is being copied out, an interrupt waits for the
// copy to end, and then ends the run as it would have: into a file always,
// and into a pipe unless a second interrupt comes, which ends the run at
// once since the pipe's reader may never read on.
TEST(PipeOutput, AnInterruptWaitsForTheCopyOutOfAGatheredOutput) {
  const struct {
    const char* what;
    const char* signal_name;
    int signal_number;
    bool into_pipe;
    bool twice;
  } cases[] = {
      {"- into a file", "TERM", SIGTERM, false, false},
      {"- into a file", "INT", SIGINT, false, false},
      {"- into a file", "HUP", SIGHUP, false, false},
      {"a named pipe", "TERM", SIGTERM, true, false},
      {"a named pipe", "INT", SIGINT, true, false},
      {"a named pipe, interrupted twice", "TERM", SIGTERM, true, true},
  };
  std::string pellix = ProgramCommand(HeldCopyPellix());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + c.signal_name);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SampleLevelWithLighting(200000)));
    ASSERT_EQ(RunShellScriptIn(scratch.path(), pellix + " -q in.bsp expected.bsp"), 0);
    std::vector<uint8_t> expected = ReadFileBytes(scratch.Path("expected.bsp"));
    ASSERT_GT(expected.size(), 2 * kCopyBlock);
    std::string kill = "kill -" + std::string(c.signal_name) + " $(cat pid); sleep 0.2; ";
    // The run is in the foreground, where a shell leaves SIGINT as it is.
    // The shell's own note of the signal goes aside.
    std::string script =
        "exec 2> shell-messages; export HELD_COPY_MARKER=marker HELD_COPY_RELEASE=release; " +
        std::string(c.into_pipe ? "mkfifo pipe; { cat pipe > got & }; " : "") +
        "{ i=0; while [ ! -e marker ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done; " + kill +
        (c.twice ? kill : "touch release; ") + "} & " + "sh -c 'echo $$ > pid; exec \"$@\"' sh " + pellix +
        " -q in.bsp " + (c.into_pipe ? "pipe" : "- > got") + "; echo $? > status; wait";
    ASSERT_EQ(RunShellScriptIn(scratch.path(), script), 0);
    EXPECT_EQ(ReadFileText(scratch.Path("status")), std::to_string(128 + c.signal_number) + "\n");
    std::vector<uint8_t> got = ReadFileBytes(scratch.Path("got"));
    if (c.twice) {
      ASSERT_GE(got.size(), kCopyBlock);
      EXPECT_LT(got.size(), expected.size());
      EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
    } else {
      EXPECT_EQ(got, expected);
    }
  }
}

}  // namespace
#endif
