// Where the programs print. Warnings and fatal errors always appear; the
// banner, phase lines, progress and counts are progress, which quiet mode
// drops. Everything goes to standard output, or to standard error when the
// output file itself is standard output.
#pragma once

#include <cstddef>
#include <cstdio>

// Warnings, errors, and progress that is shown.
std::FILE* MessageStream();

// Moves every message to standard error, so that standard output carries
// only the output file.
void SendMessagesToStandardError();

// Quiet mode: progress is dropped from now on.
void SetQuiet(bool quiet);

// Standard output and progress shown again, as at process start.
void ResetMessageStream();

void PrintProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Progress text made by the caller, for lines printed so often that printf
// would be most of their cost.
void PrintProgressText(const char* text, size_t length);
// Makes the progress printed so far visible at once (a line ending in a
// carriage return is rewritten in place).
void FlushProgress();
