// Runs a built program the way a user would, and captures its standard
// output and exit status.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int exit_status = -1;
  std::string output;  // standard output, byte for byte
};

struct RunOptions {
  std::string working_directory;  // empty: the test's own
  std::string shell_prefix;       // shell commands run first, such as limits
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options = {});

// The built programs under test.
std::string KorvexProgram();
std::string PellixProgram();
