// Output names that lead to a standard stream or to the input: a name for
// standard output takes the output as "-" does, messages apart; one that
// would put the output where the messages go, or through a descriptor open
// on the input, is refused before anything else is written.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/ci_environment.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/shell_script.h"

namespace {

struct Tool {
  const char* what;
  std::string program;
  std::vector<std::string> options;
  std::vector<uint8_t> level;
};

// A level whose last brush has a plane with no direction: korvex stops while
// it writes the map.
std::vector<uint8_t> LevelThatStopsWhileWriting() {
  TestLevel level = SampleLevelWithBoxes(50);
  level.planes[level.brushsides[level.brushes.back().first_side].plane_index].normal = {NAN, NAN, NAN};
  return BuildLevelFile(level);
}

// A warning after the map, a stop part way through it, and a level.
std::vector<Tool> Tools() {
  return {{"korvex with a warning", KorvexProgram(), {"--format", "standard"}, BuildLevelFile(SampleLevel())},
          {"korvex stopping", KorvexProgram(), {}, LevelThatStopsWhileWriting()},
          {"pellix", PellixProgram(), {}, BuildLevelFile(SampleLevel())}};
}

// The shell words that run tool on in.bsp; output is a shell word itself.
std::string CommandOf(const Tool& tool, bool quiet, const std::string& output) {
  std::string command = ProgramCommand(tool.program);
  if (quiet) command += " -q";
  for (const std::string& option : tool.options) command += " " + option;
  return command + " in.bsp " + output;
}

// What a run leaves: its status, what standard output and standard error got.
struct Outcome {
  std::string status;
  std::vector<uint8_t> output;
  std::string messages;
};

Outcome OutcomeIn(const ScratchDir& scratch) {
  return {ReadFileText(scratch.Path("status")), ReadFileBytes(scratch.Path("got")),
          ReadFileText(scratch.Path("err"))};
}

TEST(StandardStreamNames, ANameForStandardOutputIsStandardOutput) {
  const struct {
    const char* name;
    const char* redirection;  // what the name needs besides standard output
  } names[] = {
      {"/dev/stdout", ""},
      {"/dev/fd/1", ""},
      {"/proc/self/fd/1", ""},
      {"link", ""},  // to /dev/stdout
      {"/proc/self/fd/7", "7>&1"},  // a second descriptor of standard output's open file
  };
  const struct {
    const char* what;
    std::string earlier;  // what got holds before the run
    const char* into;     // where standard output goes
    bool piped;
  } outputs[] = {
      {"a file", "", "> got", false},
      {"a pipe", "", "", true},
      {"an empty file in append mode", "", ">> got", false},
      {"a log in append mode", "earlier\n", ">> got", false},
  };
  for (const Tool& tool : Tools()) {
    for (bool quiet : {false, true}) {
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), tool.level);
      ASSERT_EQ(RunShellScriptIn(scratch.path(), "ln -s /dev/stdout link"), 0);
      ASSERT_EQ(RunShellScriptIn(scratch.path(), CommandOf(tool, quiet, "-") + " > got 2> err; echo $? > status"), 0);
      Outcome dash = OutcomeIn(scratch);
      ASSERT_EQ(dash.status == "0\n", !dash.output.empty());
      ASSERT_EQ(quiet && tool.options.empty() && dash.status == "0\n", dash.messages.empty());
      for (const auto& name : names) {
        for (const auto& output : outputs) {
          SCOPED_TRACE(std::string(tool.what) + (quiet ? ", quiet: " : ": ") + name.name + " into " + output.what);
          WriteFileText(scratch.Path("got"), output.earlier);
          std::string run =
              CommandOf(tool, quiet, name.name) + " " + output.into + " " + name.redirection + " 2> err";
          std::string script =
              output.piped ? "{ " + run + "; echo $? > status; } | cat > got" : run + "; echo $? > status";
          ASSERT_EQ(RunShellScriptIn(scratch.path(), script), 0);
          Outcome got = OutcomeIn(scratch);
          EXPECT_EQ(got.status, dash.status);
          std::vector<uint8_t> expected(output.earlier.begin(), output.earlier.end());
          expected.insert(expected.end(), dash.output.begin(), dash.output.end());
          EXPECT_EQ(got.output, expected);
          EXPECT_EQ(got.messages, dash.messages);
        }
      }
    }
  }
}

// A descriptor other than standard output that cannot seek back to its
// file's first byte, in append mode or part way into the file, gets the
// output gathered and written in order where it stands, or nothing at all.
TEST(StandardStreamNames, ADescriptorThatCannotSeekBackGetsTheOutputInOrder) {
  const struct {
    const char* what;
    const Tool tool;
    std::string earlier;     // what f holds before the run
    const char* redirection;  // how descriptor 7 is opened on f
  } cases[] = {
      {"pellix, appended to an empty file", Tools()[2], "", "7>> f"},
      {"pellix, appended to a log", Tools()[2], "earlier\n", "7>> f"},
      {"pellix, 100 bytes into a file", Tools()[2], std::string(100, 'x'), "7<> f"},
      {"korvex, appended to a log", Tools()[0], "earlier\n", "7>> f"},
      {"korvex stopping, appended to a log", Tools()[1], "earlier\n", "7>> f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), c.tool.level);
    ASSERT_EQ(RunShellScriptIn(scratch.path(), CommandOf(c.tool, true, "-") + " > got 2> err; echo $? > status"), 0);
    Outcome dash = OutcomeIn(scratch);
    WriteFileText(scratch.Path("f"), c.earlier);
    // dd moves descriptor 7, where it is open for reading, past what f held.
    ASSERT_EQ(RunShellScriptIn(scratch.path(), "{ dd bs=" + std::to_string(c.earlier.size() + 1) +
                                              " count=1 of=/dev/null <&7 2> /dev/null; " +
                                              CommandOf(c.tool, true, "/proc/self/fd/7") + " > got 2> err; echo $? > "
                                              "status; } " + c.redirection),
              0);
    Outcome got = OutcomeIn(scratch);
    EXPECT_EQ(got.status, dash.status);
    EXPECT_EQ(std::string(got.output.begin(), got.output.end()), dash.messages);  // on standard output here
    EXPECT_EQ(got.messages, "");
    std::vector<uint8_t> expected(c.earlier.begin(), c.earlier.end());
    expected.insert(expected.end(), dash.output.begin(), dash.output.end());
    EXPECT_EQ(ReadFileBytes(scratch.Path("f")), expected);
  }
}

// Where the system cannot tell two descriptors of one file apart (kcmp
// refused, here by an injected fault), they count as one: the output still
// goes to standard output alone.
TEST(StandardStreamNames, WithoutAWayToCompareOpenFilesOneFileCountsAsOne) {
  ScratchDir scratch;
  if (RunShellScriptIn(scratch.path(), "strace -f -o /dev/null -e inject=kcmp:error=ENOSYS true") != 0) {
    if (RunningInCi()) FAIL() << "strace cannot inject faults here";
    GTEST_SKIP() << "strace cannot inject faults here";
  }
  Tool pellix = Tools()[2];
  WriteFileBytes(scratch.Path("in.bsp"), pellix.level);
  ASSERT_EQ(RunShellScriptIn(scratch.path(), CommandOf(pellix, false, "-") + " > got 2> err; echo $? > status"), 0);
  Outcome dash = OutcomeIn(scratch);
  // The sanitizers' leak check cannot run in a traced process.
  ASSERT_EQ(RunShellScriptIn(scratch.path(), "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                                        "strace -f -o /dev/null -e inject=kcmp:error=ENOSYS " +
                                            CommandOf(pellix, false, "/proc/self/fd/7") +
                                            " > got 7>&1 2> err; echo $? > status"),
            0);
  Outcome got = OutcomeIn(scratch);
  EXPECT_EQ(got.status, "0\n");
  EXPECT_EQ(got.output, dash.output);
  EXPECT_EQ(got.messages, dash.messages);
}

const std::string kIsStandardError = "it is standard error, which is kept for messages";
const std::string kIsAlsoStandardError =
    "it is standard output, which is also standard error, so the messages would land in the output";

// Refused before the banner, so that the refusal is all that is written;
// where standard output and standard error are one file, it is that file's
// whole content.
TEST(StandardStreamNames, AnOutputWhereTheMessagesGoIsRefused) {
  const struct {
    const char* name;
    const char* redirections;
    bool one_file;  // standard output and standard error
    std::string reason;
  } cases[] = {
      {"/dev/stderr", "> got 2> err", false, kIsStandardError},
      {"/dev/fd/2", "> got 2> err", false, kIsStandardError},
      {"/proc/self/fd/7", "> got 2> err 7>&2", false, kIsStandardError},
      {"/dev/stdout", "> got 2>&1", true, kIsAlsoStandardError},
      {"/proc/self/fd/1", "> got 2>&1", true, kIsAlsoStandardError},
      {"/dev/stderr", "> got 2>&1", true, kIsAlsoStandardError},
      {"/dev/stdout", "2>&1 | cat > got", true, kIsAlsoStandardError},
  };
  for (const Tool& tool : Tools()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool.what) + ": " + c.name + " " + c.redirections);
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), tool.level);
      std::string run = CommandOf(tool, false, c.name);
      bool piped = std::string(c.redirections).find('|') != std::string::npos;
      std::string script = piped ? "{ " + run + " 2>&1; echo $? > status; } | cat > got; : > err"
                                 : run + " " + c.redirections + "; echo $? > status";
      if (c.one_file && !piped) script = ": > err; " + script;
      ASSERT_EQ(RunShellScriptIn(scratch.path(), script), 0);
      Outcome got = OutcomeIn(scratch);
      EXPECT_EQ(got.status, "1\n");
      std::string refusal = Framed("refusing to write to " + std::string(c.name) + ": " + c.reason);
      EXPECT_EQ(std::string(got.output.begin(), got.output.end()), refusal);
      EXPECT_EQ(got.messages, "");
      EXPECT_EQ(ReadFileBytes(scratch.Path("in.bsp")), tool.level);
    }
  }
}

// A terminal is one file for standard output and standard error: naming it,
// by its own name or as standard output, is refused there too.
TEST(StandardStreamNames, ATerminalAsTheOutputIsRefused) {
  ScratchDir scratch;
  if (RunShellScriptIn(scratch.path(), "script -qec true /dev/null > /dev/null") != 0) {
    if (RunningInCi()) FAIL() << "script(1) cannot give a run a terminal here";
    GTEST_SKIP() << "script(1) cannot give a run a terminal here";
  }
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.what);
    WriteFileBytes(scratch.Path("in.bsp"), tool.level);
    WriteFileText(scratch.Path("run.sh"), "terminal=$(tty); echo \"$terminal\"\n" +
                                              CommandOf(tool, false, "/dev/stdout") + "; echo status $?\n" +
                                              CommandOf(tool, false, "\"$terminal\"") + "; echo status $?\n");
    ASSERT_EQ(RunShellScriptIn(scratch.path(), "script -qec 'sh run.sh' /dev/null > got"), 0);
    std::string text;
    for (char c : ReadFileText(scratch.Path("got"))) {
      if (c != '\r') text += c;
    }
    std::string terminal = text.substr(0, text.find('\n'));
    EXPECT_EQ(text, terminal + "\n" + Framed("refusing to write to /dev/stdout: " + kIsAlsoStandardError) +
                        "status 1\n" + Framed("refusing to write to " + terminal + ": " + kIsAlsoStandardError) +
                        "status 1\n");
    EXPECT_EQ(ReadFileBytes(scratch.Path("in.bsp")), tool.level);
  }
}

// A descriptor open on the input, whichever name reaches it, would damage
// the one copy of the level while it is written; both programs refuse it
// before anything is written, and messages that would go down it go to
// standard error instead.
TEST(StandardStreamNames, ADescriptorOpenOnTheInputIsRefused) {
  const struct {
    const char* name;
    const char* redirections;
    bool messages_on_standard_error;
  } cases[] = {
      {"/dev/stdout", ">> in.bsp", true},
      {"/dev/stdout", "1<> in.bsp", true},
      {"/dev/fd/1", ">> in.bsp", true},
      {"/proc/self/fd/7", "> got 7<> in.bsp", false},
      {"/dev/fd/7", "> got 7>> in.bsp", false},
      {"link", "> got 7<> in.bsp", false},  // to /proc/self/fd/7
  };
  const std::string banners[] = {kKorvexBanner, kPellixBanner};
  for (const Tool& tool : Tools()) {
    bool korvex = tool.program == KorvexProgram();
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool.what) + ": " + c.name + " " + c.redirections);
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), tool.level);
      ASSERT_EQ(RunShellScriptIn(scratch.path(), "ln -s /proc/self/fd/7 link"), 0);
      ASSERT_EQ(RunShellScriptIn(scratch.path(), ": > got; " + CommandOf(tool, false, c.name) + " " + c.redirections +
                                                " 2> err; echo $? > status"),
                0);
      Outcome got = OutcomeIn(scratch);
      EXPECT_EQ(got.status, "1\n");
      // korvex names both files; pellix, whose input may be its output's own
      // name, names the one it refuses.
      std::string refusal = korvex ? std::string("refusing to write the map over its own input: the output ") +
                                         c.name + " is the input in.bsp"
                                   : std::string("refusing to write the level over its own input ") + c.name;
      std::string messages = banners[korvex ? 0 : 1] + Framed(refusal);
      EXPECT_EQ(got.messages, c.messages_on_standard_error ? messages : "");
      EXPECT_EQ(std::string(got.output.begin(), got.output.end()), c.messages_on_standard_error ? "" : messages);
      EXPECT_EQ(ReadFileBytes(scratch.Path("in.bsp")), tool.level);
    }
  }
}

}  // namespace
#endif
