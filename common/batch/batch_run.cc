/*
 * Decides first which levels need no run, then starts a child process for each of the others and
 * prints one report per level in plan order. Reports are stored by level index, and that index is
 * also the tag a child is started with, so an end arriving in any order finds its slot. Printing
 * takes finished reports off the front and keeps the totals that give the closing line and the
 * exit status.
 */
#include "common/batch/batch_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/batch/batch_figures.h"
#include "common/batch/batch_platform.h"
#include "common/batch/level_report.h"
#include "common/helper_threads.h"
#include "common/fatal_error.h"
#include "common/native_path.h"

namespace fs = std::filesystem;

namespace {

// The one progress line of a batch on a terminal, rewritten in place; a log
// gets none.
class ProgressLine {
 public:
  ProgressLine(bool shown, size_t total) : shown_(shown), total_(total) {}

  void Show(size_t done) {
    if (!shown_) return;
    std::string text = "levels done: " + GroupedNumber(static_cast<long long>(done)) + " of " +
                       GroupedNumber(static_cast<long long>(total_));
    std::fprintf(stdout, "\r%s", text.c_str());
    std::fflush(stdout);
    width_ = text.size();
  }

  // Blanks out the text last shown and leaves the cursor at the line's start, so that a report can
  // be printed over it. A width of 0 means nothing is on show, which makes a second call harmless.
  void Clear() {
    if (!shown_ || width_ == 0) return;
    std::fprintf(stdout, "\r%s\r", std::string(width_, ' ').c_str());
    width_ = 0;
  }

 private:
  bool shown_;
  size_t total_;
  size_t width_ = 0;
};

// Good for one Run: the totals and the print position start at zero here and are not set back.
class Batch {
 public:
  Batch(const BatchSettings& settings, const BatchPlan& plan)
      : settings_(settings),
        plan_(plan),
        reports_(plan.levels.size()),
        runs_(plan.levels.size(), false),
        progress_(!settings.quiet && batch_platform::StandardOutputIsTerminal(), plan.levels.size()) {}

  int Run() {
    auto started = std::chrono::steady_clock::now();
    if (!settings_.quiet) std::fputs(settings_.banner, stdout);
    MakeOutputFolder();
    size_t to_run = 0;
    for (size_t i = 0; i < plan_.levels.size(); ++i) {
      if (std::optional<LevelReport> report = ReportWithoutRun(plan_.levels[i])) {
        reports_[i] = std::move(*report);
      } else {
        runs_[i] = true;
        ++to_run;
      }
    }
    // Has to come before RunLevels, because a child gets the environment as it stands when it is
    // started.
    ShareProcessors(to_run);
    RunLevels();
    progress_.Clear();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fputs(ClosingLine(written_, skipped_, failed_, seconds).c_str(), stdout);
    std::fflush(stdout);
    return failed_ > 0 ? 1 : 0;
  }

 private:
  void MakeOutputFolder() {
    if (settings_.output_folder.empty()) return;
    std::error_code error;
    fs::create_directories(PathFromUtf8(settings_.output_folder), error);
    if (error) {
      FatalError("cannot make the output folder %s: %s", settings_.output_folder.c_str(), error.message().c_str());
    }
  }

  // A level that already carries a failure is reported as failed even if its output exists.
  // Working in place, an existing output is no reason to skip.
  std::optional<LevelReport> ReportWithoutRun(const BatchLevel& level) const {
    if (!level.failure.empty()) return ReportOfFailure(level, level.failure);
    bool in_place = settings_.output_folder.empty();
    if (level.output_exists && !settings_.force && !in_place) return ReportOfSkip(level);
    return std::nullopt;
  }

  // The levels at a time, and each one's share of the processors for its
  // helper threads, so that together they fill the machine but no more.
  void ShareProcessors(size_t to_run) {
    int processors = std::max(1, batch_platform::ProcessorsAvailable());
    int jobs = settings_.jobs > 0 ? settings_.jobs : processors;
    // With 16 processors, no job count and 5 levels to run, 5 go at once with 3 processors each.
    // The lower bound of 1 keeps the division below valid when no level needs a run.
    at_once_ = std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(jobs), to_run));
    int share = std::max(1, processors / static_cast<int>(at_once_));
    batch_platform::SetInheritedVariable(kProcessorsVariable, std::to_string(share));
  }

  std::vector<std::string> ArgumentsFor(const BatchLevel& level) const {
    std::vector<std::string> arguments = {settings_.program};
    arguments.insert(arguments.end(), settings_.level_options.begin(), settings_.level_options.end());
    arguments.insert(arguments.end(), {"-q", kBatchFiguresOption, "--", level.input, level.output});
    return arguments;
  }

  void RunLevels() {
    std::string program = batch_platform::OwnProgramPath();
    if (program.empty()) program = settings_.program;
    batch_platform::Children children;
    size_t next = 0;
    PrintReady();
    for (;;) {
      // A level that cannot be started gets its report here and takes up no place, so the loop
      // goes on to the next level.
      while (children.Running() < at_once_ && next < plan_.levels.size()) {
        size_t i = next++;
        if (!runs_[i]) continue;
        std::string failure;
        if (!children.Start(i, program, ArgumentsFor(plan_.levels[i]), &failure)) {
          reports_[i] = ReportOfFailure(plan_.levels[i], "cannot start " + program + ": " + failure);
        }
      }
      PrintReady();
      // AwaitEnd must not be called with nothing running: its false result would be taken for an
      // interrupt, or it would wait for an end that cannot come.
      if (children.Running() == 0) {
        if (next == plan_.levels.size()) break;
        continue;
      }
      size_t tag = 0;
      batch_platform::ChildEnd end;
      // EndInterrupted does not return, so below this line tag and end are filled in.
      if (!children.AwaitEnd(&tag, &end)) children.EndInterrupted();
      reports_[tag] = ReportOfRun(plan_.levels[tag], std::move(end));
      PrintReady();
    }
  }

  // Prints the reports that are next in input order and ready.
  void PrintReady() {
    bool printed = false;
    // Stops at the first level still without a report. If level 2 ends before levels 0 and 1, it
    // is held until both are in, and the progress count, which counts printed levels, stays behind
    // too.
    while (printed_ < reports_.size() && reports_[printed_]) {
      if (!printed) progress_.Clear();
      printed = true;
      const LevelReport& report = *reports_[printed_];
      std::fputs(report.messages.c_str(), stdout);
      bool failed = report.result == LevelResult::kFailed;
      if (!settings_.quiet || failed) std::fputs(report.line.c_str(), stdout);
      written_ += report.result == LevelResult::kWritten;
      skipped_ += report.result == LevelResult::kSkipped;
      failed_ += failed;
      // Frees the text once printed. The reference above is dead from here on, so the totals are
      // taken first.
      reports_[printed_].reset();
      ++printed_;
    }
    if (printed) {
      std::fflush(stdout);
      progress_.Show(printed_);
    }
  }

  // Both are references, so the caller's settings and plan must outlive the batch.
  const BatchSettings& settings_;
  const BatchPlan& plan_;
  // Each level's report until it is printed.
  std::vector<std::optional<LevelReport>> reports_;
  std::vector<bool> runs_;  // the levels that get a run
  ProgressLine progress_;
  size_t printed_ = 0;
  size_t at_once_ = 1;
  int written_ = 0;
  int skipped_ = 0;
  int failed_ = 0;
};

}  // namespace

int RunBatch(const BatchSettings& settings, const BatchPlan& plan) { return Batch(settings, plan).Run(); }
