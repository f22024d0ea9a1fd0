// One protection of a level, from the command line's choices to the written
// file: the one entry that the program, its fuzz harness and the in-process
// tests all call, so the order of the phases is written down once.
#pragma once

#include <string>

struct PellixOptions {
  std::string input;
  std::string output;  // "-": standard output, with every message on standard error
  bool quiet = false;  // progress is dropped; warnings and errors still appear
};

// The banner that opens a run and the usage texts.
const char* PellixBanner();

// Prints the banner, refuses files it cannot use, loads the level, points
// every brush side at the leader of its class and writes the level. Any
// failure is a fatal stop. What the run holds beyond the level tables lives
// only as long as the call; on the way out, returned or stopped, messages go
// to standard output again. The level tables must be as at process start:
// a caller that protects several levels in one process clears them in
// between with ClearLevelTables.
void ProtectLevel(const PellixOptions& options);
