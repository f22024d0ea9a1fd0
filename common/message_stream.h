// Where the programs print. Warnings and fatal errors always appear; the
// banner, phase lines, progress and counts are progress, which quiet mode
// drops. Everything goes to standard output, or to standard error when the
// output file itself is standard output.
#pragma once

#include <cstddef>
#include <cstdio>

// Warnings, errors, and progress that is shown.
std::FILE* MessageStream();

// The message settings of one run, made from its options: progress dropped
// when it is quiet, every message on standard error when its output goes to
// standard output ("-", or a name for it). They hold while this lives; when
// it ends, returned or stopped, the settings found before come back, so the
// next run in the process starts as a run in a process of its own does.
class RunMessageSettings {
 public:
  RunMessageSettings(bool output_to_standard_output, bool quiet);
  ~RunMessageSettings();
  RunMessageSettings(const RunMessageSettings&) = delete;
  RunMessageSettings& operator=(const RunMessageSettings&) = delete;

 private:
  bool earlier_to_standard_error_;
  bool earlier_quiet_;
};

void PrintProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Progress text made by the caller, for lines printed so often that printf
// would be most of their cost.
void PrintProgressText(const char* text, size_t length);
// Makes the progress printed so far visible at once (a line ending in a
// carriage return is rewritten in place).
void FlushProgress();
