// What every fuzz target shares: the programs' output is thrown away, and a
// fatal stop (which this build turns into an exception) ends one input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

void SilenceStandardOutput();

// A file in this process's own scratch folder, for inputs that the tools read
// from a path and outputs they write.
std::string ScratchFile(const char* name);

// Writes one fuzz input to a scratch file and returns its path.
std::string WriteInputFile(const uint8_t* data, size_t size);

// Runs the phases of one input; returns the exit status a stop asked for, or
// 0 when the phases ran to their end.
int RunUntilStop(const std::function<void()>& phases);
