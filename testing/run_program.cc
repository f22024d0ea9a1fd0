#include "testing/run_program.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include "common/utf16_names.h"
#endif
#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"
#include "testing/shell_script.h"
#include "testing/target_path.h"
#include "testing/text_mode.h"

#ifndef TEST_PROGRAM_LAUNCHER
#define TEST_PROGRAM_LAUNCHER ""
#endif

namespace {

#ifdef _WIN32
// std::system hands the line to cmd.exe, which keeps blanks and its own
// operators inside double quotes; the program's C runtime then reads the
// backslashes before a closing quote as escapes, so trailing ones are doubled.
// A quote or a percent sign cannot pass through cmd.exe unchanged, so a test
// that needs one is told so rather than running something else.
std::string Quote(const std::string& text) {
  if (text.find_first_of("\"%\r\n") != std::string::npos) {
    throw std::invalid_argument("RunProgram cannot pass this word through cmd.exe: " + text);
  }
  size_t trailing = text.size() - (text.find_last_not_of('\\') + 1);
  return "\"" + text + std::string(trailing, '\\') + "\"";
}
#else
std::string Quote(const std::string& text) { return ShellQuoted(text); }
#endif

std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments,
                        const RunOptions& options, const std::string& output_path, const std::string& error_path,
                        const std::string& figure_path) {
  std::string command;
#ifdef _WIN32
  // Without /d, cd would change the folder of another drive but not the drive.
  if (!options.working_directory.empty()) command += "cd /d " + Quote(options.working_directory) + " && ";
#else
  if (!options.working_directory.empty()) command += "cd " + Quote(options.working_directory) + " && ";
#endif
  command += options.shell_prefix;
#ifdef PEAK_MEMORY_PROGRAM
  if (options.measure_peak_memory) command += Quote(PEAK_MEMORY_PROGRAM) + " " + Quote(figure_path) + " ";
#else
  (void)figure_path;
#endif
  command += ProgramCommand(program);
  for (const std::string& argument : arguments) command += " " + Quote(argument);
  command += " > " + Quote(output_path) + " 2> " + Quote(error_path);
  if (!options.redirections.empty()) command += " " + options.redirections;
#ifdef _WIN32
  // cmd.exe /c drops the first and the last quote of a line that starts with one.
  return "\"" + command + " < NUL\"";
#else
  return "( " + command + " ) < /dev/null";
#endif
}

// The words are UTF-8; the Windows shell is handed them as UTF-16, so names
// outside the ANSI code page arrive intact.
int RunShellCommand(const std::string& command) {
#ifdef _WIN32
  return _wsystem(WideFromUtf8(command).c_str());
#else
  return std::system(command.c_str());
#endif
}

#ifdef _WIN32
// cmd.exe's status for a command it cannot find.
constexpr int kCommandNotFound = 9009;
#endif

// Under Wine, with many processes starting at once, about one start in a
// thousand fails before the program runs: the C runtime cannot start cmd.exe
// (-1, errno EINVAL), or cmd.exe reports an existing program as unknown
// (9009). Neither status can come from the programs under test, so such a
// start is tried again, a few times, and said so on standard output.
struct Started {
  int result;
  int error;  // errno after the start; 0 when the interpreter ran
};

Started StartCommand(const std::string& command, const std::string& program) {
  Started started{0, 0};
  for (int attempt = 1; attempt <= 3; ++attempt) {
    errno = 0;
    started.result = RunShellCommand(command);
    started.error = started.result == -1 ? errno : 0;
#ifdef _WIN32
    bool not_started = started.error != 0 || started.result == kCommandNotFound;
#else
    bool not_started = false;
#endif
    if (!not_started) break;
    std::printf("RunProgram: %s did not start (status %d, errno %d), attempt %d\n", program.c_str(), started.result,
                started.error, attempt);
  }
  return started;
}

// Standard output and standard error are text-mode streams: on Windows their
// bytes must be the text with "\r\n" line ends and nothing else different.
std::string TextOfStream(const std::string& path, const std::string& what, const std::string& program) {
  std::string bytes = std::filesystem::exists(path) ? ReadFileText(path) : std::string();
  testing::AssertionResult line_ends = HasTextModeLineEnds(bytes);
  if (!line_ends) ADD_FAILURE() << what << " of " << program << ": " << line_ends.message();
  return TextOfTextModeBytes(bytes);
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
  ScratchDir capture;
  std::string output_path = capture.Path("stdout.txt");
  std::string error_path = capture.Path("stderr.txt");
  std::string figure_path = capture.Path("peak-kib.txt");
  std::string command = CommandLine(program, arguments, options, output_path, error_path, figure_path);
  ProgramRun run;
  Started started = StartCommand(command, program);
  // The C runtime says -1 with errno set when it could not start the command
  // interpreter at all, so the program never ran: a fault of the host, named
  // as such rather than taken for the program's exit status.
  if (started.error != 0) {
    ADD_FAILURE() << "could not start the command interpreter for " << program << ": "
                  << std::strerror(started.error) << " (errno " << started.error << ")";
  }
  run.exit_status = ExitStatusOfSystem(started.result);
  if (options.measure_peak_memory && std::filesystem::exists(figure_path)) {
    run.peak_resident_kib = std::stol(ReadFileText(figure_path));
  }
  if (options.binary_output) {
    run.output = std::filesystem::exists(output_path) ? ReadFileText(output_path) : std::string();
  } else {
    run.output = TextOfStream(output_path, "standard output", program);
  }
  run.error_output = TextOfStream(error_path, "standard error", program);
  return run;
}

bool PeakMemoryIsMeasured() {
#ifdef PEAK_MEMORY_PROGRAM
  return true;
#else
  return false;
#endif
}

bool ProgramsRunUnderAnEmulator() { return !std::string(TEST_PROGRAM_LAUNCHER).empty(); }

std::string ProgramCommand(const std::string& program) {
  std::string launcher = TEST_PROGRAM_LAUNCHER;
  return (launcher.empty() ? "" : launcher + " ") + Quote(TargetPath(program));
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
