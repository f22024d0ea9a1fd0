// A batch: every level of a command line through a run of its own, this
// program started again with the single-level command line, several at a
// time. The level tables are the process's, so a process per level keeps
// each level's run, its outputs and its out-of-memory stop as one run per
// level has them, whatever the others do; what each run prints is held and
// printed together, in the order of the inputs, whatever order they end in.
#pragma once

#include <string>
#include <vector>

#include "common/batch/batch_levels.h"

struct BatchSettings {
  const char* banner;               // printed once, first, unless quiet
  std::string program;              // the name the program was started by
  std::vector<std::string> level_options;  // given to each level's run before its two names
  bool quiet = false;               // keep only the messages, the failures and the closing line
  bool force = false;               // replace outputs that exist
  int jobs = 0;                     // levels at a time; 0: the processors available
  std::string output_folder;        // made, parents included, when missing; empty in place
};

// Runs every level of plan and gives the exit status: 1 when any failed,
// else 0. An interrupt ends the process as the interrupt would, once every
// level's run has ended.
int RunBatch(const BatchSettings& settings, const BatchPlan& plan);
