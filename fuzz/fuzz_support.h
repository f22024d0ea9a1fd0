// What every fuzz target shares: the programs' output is thrown away, a fatal
// stop ends one input, and an input that leaves tracked memory or an open
// descriptor behind once its run is reset is reported as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Sends what the programs print to standard output nowhere, for the whole
// process.
void SilenceStandardOutput();

// A file in this process's own scratch folder, for inputs that the tools read
// from a path and outputs they write.
std::string ScratchFile(const char* name);

// Writes one fuzz input to a scratch file and returns its path.
std::string WriteInputFile(const uint8_t* data, size_t size);

// Runs the phases of one input up to their end or a stop, then
// ResetProcessState, which returns the tables to their state at process
// start. Aborts when the tracked byte count or the open descriptors are not
// back where they were before the phases. Returns the exit status a stop asked
// for, or 0 when the phases ran to their end.
int RunOneInput(const std::function<void()>& phases);
