// What a batch prints for each level, in the order of its inputs: the
// messages of the level's run (its warnings and errors), each line prefixed
// with the input's name, and then one line that names the input and says what
// happened to it.
#pragma once

#include <string>

#include "common/batch/batch_levels.h"
#include "common/batch/batch_platform.h"

enum class LevelResult { kWritten, kSkipped, kFailed };

struct LevelReport {
  LevelResult result = LevelResult::kFailed;
  std::string messages;  // whole lines, each prefixed
  std::string line;      // "level03.bsp: written maps/level03.map: ...\n"
};

// A run that ended: its figures, its messages, and its framed error, which
// becomes the "failed: ..." line.
LevelReport ReportOfRun(const BatchLevel& level, batch_platform::ChildEnd end);

// A level whose output exists and may not be replaced.
LevelReport ReportOfSkip(const BatchLevel& level);

// An input that stands for no level, or a run that could not be started.
LevelReport ReportOfFailure(const BatchLevel& level, const std::string& why);

// "60 levels: 57 written, 2 skipped, 1 failed (12.3 s)".
std::string ClosingLine(int written, int skipped, int failed, double seconds);
