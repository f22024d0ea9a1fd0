/*
 * Reads the batch options into BatchOptions and gives any usage error as text. AsksForBatch
 * settles the mode first, because --force and --jobs are refused outside a batch. After an error
 * the options may be partly filled: a bad --jobs leaves the output folder already set.
 */
#include "common/batch/batch_options.h"

#include <cstdlib>

namespace {

constexpr int kMostJobs = 4096;

bool ReadJobs(const std::string& text, int* jobs) {
  // Digits only, and five at most, keep atoi clear of signs and overflow. "00008" gives 8, while
  // "4097" passes here and fails the range check.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5) return false;
  int value = std::atoi(text.c_str());
  if (value < 1 || value > kMostJobs) return false;
  *jobs = value;
  return true;
}

}  // namespace

bool AsksForBatch(const CommandLine& command_line) {
  return command_line.Has("--output-dir") || command_line.Has("--in-place");
}

std::string ReadBatchOptions(const CommandLine& command_line, BatchOptions* options) {
  if (!AsksForBatch(command_line)) {
    for (const char* option : {"--force", "--jobs"}) {
      if (command_line.Has(option)) return std::string(option) + " belongs to the batch mode: name an output folder with -d DIR";
    }
    return "";
  }
  if (command_line.Has("--output-dir") && command_line.Has("--in-place")) {
    return "give an output folder (-d DIR) or --in-place, not both";
  }
  if (const std::string* folder = command_line.Value("--output-dir")) {
    if (folder->empty()) return "the output folder (-d DIR) needs a name";
    options->output_folder = *folder;
  }
  options->force = command_line.Has("--force");
  if (const std::string* jobs = command_line.Value("--jobs")) {
    if (!ReadJobs(*jobs, &options->jobs)) {
      return "--jobs needs a number of levels at a time from 1 to " + std::to_string(kMostJobs) + ", not \"" + *jobs +
             "\"";
    }
  }
  return "";
}
