// pellix: protects a compiled level against decompiling by pointing every
// brush side at one shared texinfo record per set of surface flags.
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/program_main.h"
#include "common/program_version.h"
#include "common/standard_output.h"
#include "pellix/pellix_run.h"

namespace {

constexpr OptionSpec kOptions[] = {
    {"-h", "--help", nullptr, "print this help and exit"},
    {nullptr, "--version", nullptr, "print the version and exit"},
    {"-q", "--quiet", nullptr, "print only warnings and errors"},
};

constexpr NameSpec kNames = {2, "an input and an output name"};

// The usual exit status for a command line that cannot be run.
constexpr int kUsageError = 2;

std::string SyntaxText(const std::string& program) {
  return "\nSyntax:\n   " + program +
         " input.bsp output.bsp\n\n Removes texinfo information from input.bsp and writes output.bsp.\n";
}

// The banner, the reason and the syntax; on standard error when standard
// output is to carry the level, so that the text cannot pass for one.
int ReportUsageError(const std::vector<std::string>& words, const std::string& program, const std::string& reason) {
  std::string text = std::string(PellixBanner()) + "\npellix: " + reason + "\n" + SyntaxText(program);
  PrintCommandLineText(NamesStandardOutput(words) ? stderr : stdout, text);
  return kUsageError;
}

std::string HelpText(const std::string& program) {
  return std::string(PellixBanner()) + SyntaxText(program) + "\nOptions, before the two file names (\"--\" ends them):\n" +
         OptionHelp(kOptions) +
         "\nAn output name of \"-\" writes the level to standard output and every message\n"
         "to standard error. Input and output may be the same file.\n";
}

int RunPellix(const std::vector<std::string>& arguments) {
  std::string program = arguments.empty() ? "pellix" : arguments[0];
  std::vector<std::string> words(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
  if (words.empty()) {
    PrintCommandLineText(stdout, std::string(PellixBanner()) + SyntaxText(program));
    return FinishStandardOutputText(0);
  }
  CommandLine command_line = ParseCommandLine(kOptions, kNames, words);
  if (!command_line.error.empty()) {
    return FinishStandardOutputText(ReportUsageError(words, program, command_line.error));
  }
  if (command_line.Has("--help")) {
    PrintCommandLineText(stdout, HelpText(program));
    return FinishStandardOutputText(0);
  }
  if (command_line.Has("--version")) {
    PrintCommandLineText(stdout, "pellix " PROGRAM_VERSION "\n");
    return FinishStandardOutputText(0);
  }
  if (!command_line.names_error.empty()) {
    return FinishStandardOutputText(ReportUsageError(words, program, command_line.names_error));
  }

  ProtectLevel({command_line.names[0], command_line.names[1], command_line.Has("--quiet")});
  return 0;
}

}  // namespace

DEFINE_PROGRAM_MAIN(RunPellix)
