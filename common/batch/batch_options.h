// The batch mode's part of a command line, which both programs read the same
// way: the output folder (or pellix's --in-place), --force and --jobs, and
// the names, any number from one up.
#pragma once

#include <string>

#include "common/command_line.h"

inline constexpr NameSpec kBatchNames = {1, "at least one input", true};

struct BatchOptions {
  std::string output_folder;  // empty with --in-place
  bool force = false;
  int jobs = 0;  // 0: the processors available
};

// True when the command line names an output folder or asks for --in-place.
bool AsksForBatch(const CommandLine& command_line);

// Reads the batch options of a command line that asks for a batch, or
// refuses the batch options of one that does not; gives the usage error, or
// "" when there is none.
std::string ReadBatchOptions(const CommandLine& command_line, BatchOptions* options);
