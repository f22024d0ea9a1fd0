/*
 * Feeds hand-built run endings to ReportOfRun and compares the result, messages and closing line
 * of each exactly, down to prefixes and newlines. A second test covers the reports that need no
 * run, a skip and a failure, and the sum over a batch.
 */
#include "common/batch/level_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Leaves how alone, since a run that exited is described by its framed error or, lacking one, by
// its status, as in "exit status 1".
batch_platform::ChildEnd Exited(int status, const std::string& output, const std::string& errors = "") {
  batch_platform::ChildEnd end;
  end.exited = true;
  end.status = status;
  end.output = output;
  end.errors = errors;
  return end;
}

// What a level's run printed becomes its prefixed messages and its line: the
// figures of a finished run, the framed error of a failed one.
TEST(LevelReport, ARunsOutputBecomesItsMessagesAndItsLine) {
  const BatchLevel level{"in/a.bsp", "out/a.map", "", false};
  // Built without Exited because how carries the reason here. The output breaks off mid-line, and
  // the expected messages still end "partial li" with a newline, so the next level's text starts
  // on its own line.
  batch_platform::ChildEnd killed;
  killed.how = "ended by signal 9 (Killed)";
  killed.output = "Warning: odd, brush 1, 2 and 3\npartial li";
  const struct {
    const char* name;
    batch_platform::ChildEnd end;
    LevelResult result;
    // Messages keep the order of the output, with standard error after them. Blank lines, the
    // frame line and carriage returns are dropped; the figures of a written run and the first line
    // of a framed error move to line instead.
    std::string messages;
    std::string line;
  } cases[] = {
      {"written, no messages", Exited(0, "batch figures: 1 brush, 6 sides (0 left out), 0 fillers\n"),
       LevelResult::kWritten, "", "in/a.bsp: written out/a.map: 1 brush, 6 sides (0 left out), 0 fillers, 0 warnings\n"},
      {"written with warnings and a note, CR LF line ends",
       Exited(0, "Warning: one\r\n4 trans 0 (0 16)\r\nWarning: two\r\nbatch figures: F\r\n"), LevelResult::kWritten,
       "in/a.bsp: Warning: one\nin/a.bsp: 4 trans 0 (0 16)\nin/a.bsp: Warning: two\n",
       "in/a.bsp: written out/a.map: F, 2 warnings\n"},
      {"written without figures", Exited(0, "Warning: x\n"), LevelResult::kWritten, "in/a.bsp: Warning: x\n",
       "in/a.bsp: written out/a.map: 1 warning\n"},
      {"a framed error of two lines, and standard error",
       Exited(1, "Warning: w\n\n************ ERROR ************\nfirst line\nsecond line\n", "sanitizer says\n"),
       LevelResult::kFailed, "in/a.bsp: Warning: w\nin/a.bsp: second line\nin/a.bsp: sanitizer says\n",
       "in/a.bsp: failed: first line\n"},
      {"figures only count for a run that exited 0",
       Exited(1, "\n************ ERROR ************\nstop\nbatch figures: F\n"), LevelResult::kFailed,
       "in/a.bsp: batch figures: F\n", "in/a.bsp: failed: stop\n"},
      {"a stop without the frame", Exited(1, "Line 1 is incomplete\n'v }'\n"), LevelResult::kFailed,
       "in/a.bsp: Line 1 is incomplete\nin/a.bsp: 'v }'\n", "in/a.bsp: failed: exit status 1\n"},
      {"killed", killed, LevelResult::kFailed, "in/a.bsp: Warning: odd, brush 1, 2 and 3\nin/a.bsp: partial li\n",
       "in/a.bsp: failed: ended by signal 9 (Killed)\n"},
  };
  for (const auto& test : cases) {
    // Names the case in any mismatch below, as the expectations share the same source lines.
    SCOPED_TRACE(test.name);
    LevelReport report = ReportOfRun(level, test.end);
    EXPECT_EQ(report.result, test.result);
    EXPECT_EQ(report.messages, test.messages);
    EXPECT_EQ(report.line, test.line);
  }
}

TEST(LevelReport, SkipsFailuresAndTheClosingLine) {
  const BatchLevel level{"a.bsp", "maps/a.map", "", true};
  EXPECT_EQ(ReportOfSkip(level).line, "a.bsp: skipped: maps/a.map exists (-f replaces it)\n");
  EXPECT_EQ(ReportOfSkip(level).result, LevelResult::kSkipped);
  EXPECT_EQ(ReportOfFailure(level, "no file matches it").line, "a.bsp: failed: no file matches it\n");
  // The total is the sum of the three counts, 1234 + 1 + 0 = 1,235, with thousands grouped; 12.34
  // seconds rounds to 12.3.
  EXPECT_EQ(ClosingLine(1234, 1, 0, 12.34), "1,235 levels: 1,234 written, 1 skipped, 0 failed (12.3 s)\n");
  // A total of exactly 1 takes the singular "level".
  EXPECT_EQ(ClosingLine(0, 0, 1, 0.04), "1 level: 0 written, 0 skipped, 1 failed (0.0 s)\n");
}

}  // namespace
