/*
 * Turns the way a level ended, or the reason it was not run, into the text a batch prints:
 * messages plus one result line, each line led by the input's name. A run's captured output is
 * split at its error frame, if it has one, into ordinary messages before it and the error after
 * it.
 */
#include "common/batch/level_report.h"

#include <cstdio>
#include <vector>

#include "common/batch/batch_figures.h"

namespace {

// Compared with a whole line, so it must match what a run prints to the character.
constexpr char kFrameLine[] = "************ ERROR ************";
constexpr char kWarningStart[] = "Warning: ";

// The lines of a stream's text, without their line ends (a text-mode stream
// ends them in CR LF); a last line without one counts too.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // Each line end closes a line and opens none: "a\r\nb\n" gives "a" and "b", while an empty
    // line in the middle is kept.
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Prefixed(const BatchLevel& level, const std::string& text) { return level.input + ": " + text + "\n"; }

}  // namespace

LevelReport ReportOfRun(const BatchLevel& level, batch_platform::ChildEnd end) {
  LevelReport report;
  std::string figures;
  bool has_figures = end.exited && end.status == 0 && TakeBatchFigures(end.output, &figures);
  std::vector<std::string> lines = LinesOf(end.output);
  // The frame is an empty line and the frame line; the error follows it.
  size_t frame = lines.size();
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].empty() && lines[i + 1] == kFrameLine) {
      frame = i;
      break;
    }
  }
  int warnings = 0;
  for (size_t i = 0; i < frame; ++i) {
    if (lines[i].rfind(kWarningStart, 0) == 0) ++warnings;
    report.messages += Prefixed(level, lines[i]);
  }
  std::string error;
  // The first line with text after the frame becomes the error, and blank lines before it are
  // dropped. Whatever follows it is kept as messages.
  for (size_t i = frame + 2; i < lines.size(); ++i) {
    if (error.empty() && !lines[i].empty()) {
      error = lines[i];
    } else if (!error.empty()) {
      report.messages += Prefixed(level, lines[i]);
    }
  }
  for (const std::string& line : LinesOf(end.errors)) report.messages += Prefixed(level, line);

  if (end.exited && end.status == 0) {
    report.result = LevelResult::kWritten;
    std::string counted = CountText(warnings, "warning", "warnings");
    report.line = Prefixed(level, "written " + level.output + ": " + (has_figures ? figures + ", " : "") + counted);
    return report;
  }
  // Without a framed error the reason comes from the end itself, such as "exit status 3" or "ended
  // by signal 9 (Killed)".
  if (error.empty()) {
    error = end.exited ? "exit status " + std::to_string(end.status) : end.how;
  }
  report.line = Prefixed(level, "failed: " + error);
  return report;
}

LevelReport ReportOfSkip(const BatchLevel& level) {
  LevelReport report;
  report.result = LevelResult::kSkipped;
  report.line = Prefixed(level, "skipped: " + level.output + " exists (-f replaces it)");
  return report;
}

// Leaves result as a new LevelReport has it; the batch counts the level as failed only if that is
// kFailed.
LevelReport ReportOfFailure(const BatchLevel& level, const std::string& why) {
  LevelReport report;
  report.line = Prefixed(level, "failed: " + why);
  return report;
}

std::string ClosingLine(int written, int skipped, int failed, double seconds) {
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", seconds);
  // The total is the sum of the three counts, so each level must be counted in exactly one of
  // them.
  return CountText(written + skipped + failed, "level", "levels") + ": " + GroupedNumber(written) + " written, " +
         GroupedNumber(skipped) + " skipped, " + GroupedNumber(failed) + " failed (" + time + ")\n";
}
