// Runs a built program the way a user would, and captures its standard
// output and exit status.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  int exit_status = -1;
  // Standard output, byte for byte, except on Windows, where it is a text-mode
  // stream: there each "\r\n" reads back as "\n" (and a bare "\n" fails the
  // test), so expected texts are the same on every target.
  std::string output;
  // Standard error, read the same way.
  std::string error_output;
  // The largest resident size the program reached, in KiB, when it was asked
  // for and can be measured; -1 otherwise.
  long peak_resident_kib = -1;
};

struct RunOptions {
  std::string working_directory;  // empty: the test's own
  // Shell commands run first, such as limits: POSIX sh, or cmd.exe on Windows.
  // Under qemu-user they apply to the emulator that runs the program as well.
  std::string shell_prefix;
  // Standard output carries a binary file: its bytes are kept as they are.
  bool binary_output = false;
  // Shell redirections after the capture's own, such as ">&-" to start the
  // program with standard output closed.
  std::string redirections;
  // Measure the program's peak resident size: on POSIX hosts whose programs
  // run without an emulator (PeakMemoryIsMeasured).
  bool measure_peak_memory = false;
};

// Whether RunProgram can measure a program's peak resident size here.
bool PeakMemoryIsMeasured();

// Whether the programs under test run behind an emulator (a cross build's
// qemu-user), which may not start a program they start in turn.
bool ProgramsRunUnderAnEmulator();

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options = {});

// The built programs under test.
std::string KorvexProgram();
std::string PellixProgram();

// How a test's own shell script starts program: its quoted path, behind the
// emulator that a cross build's programs need.
std::string ProgramCommand(const std::string& program);
