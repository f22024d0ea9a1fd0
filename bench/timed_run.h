// Runs one command with its standard output discarded and measures its wall
// time and peak resident size; a command that ends with another status than
// the one expected ends the benchmark.
#pragma once

#include <string>
#include <vector>

struct TimedRun {
  double seconds;
  long peak_kib;
};

TimedRun RunTimed(const std::vector<std::string>& command, int expected_status = 0);
