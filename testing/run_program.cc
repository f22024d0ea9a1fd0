#include "testing/run_program.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "testing/level_builder.h"
#include "testing/scratch_dir.h"

#ifndef TEST_PROGRAM_LAUNCHER
#define TEST_PROGRAM_LAUNCHER ""
#endif

namespace {

#ifdef _WIN32
std::string Quote(const std::string& text) { return "\"" + text + "\""; }
#else
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
#endif

int ExitStatusOf(int system_result) {
#ifdef _WIN32
  return system_result;
#else
  return WIFEXITED(system_result) ? WEXITSTATUS(system_result) : 128 + WTERMSIG(system_result);
#endif
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  ScratchDir capture;
  std::string output_path = capture.Path("stdout.txt");
  std::string command;
  if (!options.working_directory.empty()) command += "cd " + Quote(options.working_directory) + " && ";
  command += options.shell_prefix;
  std::string launcher = TEST_PROGRAM_LAUNCHER;
  if (!launcher.empty()) command += launcher + " ";
  command += Quote(program);
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  command += " > " + Quote(output_path);
#ifdef _WIN32
  command = "\"" + command + "\"";
#else
  command = "( " + command + " ) < /dev/null";
#endif
  ProgramRun run;
  run.exit_status = ExitStatusOf(std::system(command.c_str()));
  run.output = std::filesystem::exists(output_path) ? ReadFileText(output_path) : std::string();
  return run;
}

// The build passes the programs' paths; a test binary built without one of
// them fails loudly when it asks for it.
std::string KorvexProgram() {
#ifdef KORVEX_PROGRAM
  return KORVEX_PROGRAM;
#else
  throw std::logic_error("this test binary was built without the korvex path");
#endif
}

std::string PellixProgram() {
#ifdef PELLIX_PROGRAM
  return PELLIX_PROGRAM;
#else
  throw std::logic_error("this test binary was built without the pellix path");
#endif
}
