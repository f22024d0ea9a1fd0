// pellix: protects a compiled level against decompiling by pointing every
// brush side at one shared texinfo record per set of surface flags.
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/program_main.h"
#include "common/program_version.h"
#include "pellix/pellix_run.h"

namespace {

constexpr OptionSpec kOptions[] = {
    {"-h", "--help", nullptr, "print this help and exit"},
    {nullptr, "--version", nullptr, "print the version and exit"},
    {"-q", "--quiet", nullptr, "print only warnings and errors"},
};

// The usual exit status for a command line that cannot be run.
constexpr int kUsageError = 2;

void PrintSyntax(const std::string& program) {
  std::printf(
      "\nSyntax:\n   %s input.bsp output.bsp\n\n Removes texinfo information from input.bsp and writes "
      "output.bsp.\n",
      program.c_str());
}

int ReportUsageError(const std::string& program, const std::string& reason) {
  std::fputs(PellixBanner(), stdout);
  if (!reason.empty()) std::printf("\npellix: %s\n", reason.c_str());
  PrintSyntax(program);
  return kUsageError;
}

void PrintHelp(const std::string& program) {
  std::fputs(PellixBanner(), stdout);
  PrintSyntax(program);
  std::printf("\nOptions, before the two file names (\"--\" ends them):\n%s", OptionHelp(kOptions).c_str());
  std::fputs(
      "\nAn output name of \"-\" writes the level to standard output and every message\n"
      "to standard error. Input and output may be the same file.\n",
      stdout);
}

int RunPellix(const std::vector<std::string>& arguments) {
  std::string program = arguments.empty() ? "pellix" : arguments[0];
  std::vector<std::string> words(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
  if (words.empty()) {
    std::fputs(PellixBanner(), stdout);
    PrintSyntax(program);
    return 0;
  }
  CommandLine command_line = ParseCommandLine(kOptions, words);
  if (!command_line.error.empty()) return ReportUsageError(program, command_line.error);
  if (command_line.Has("--help")) {
    PrintHelp(program);
    return 0;
  }
  if (command_line.Has("--version")) {
    std::puts("pellix " PROGRAM_VERSION);
    return 0;
  }
  if (command_line.names.size() != 2) return ReportUsageError(program, "");

  ProtectLevel({command_line.names[0], command_line.names[1], command_line.Has("--quiet")});
  return 0;
}

}  // namespace

DEFINE_PROGRAM_MAIN(RunPellix)
