// pellix: protects a compiled level against decompiling by pointing every
// brush side at one shared texinfo record per set of surface flags.
#include <cstdio>
#include <string>
#include <vector>

#include "common/atomic_output.h"
#include "common/command_line.h"
#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "common/program_main.h"
#include "common/program_version.h"
#include "common/standard_output.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "level/level_write.h"
#include "pellix/brush_side_remap.h"
#include "pellix/rewritten_lumps.h"
#include "pellix/texinfo_merge.h"

namespace {

constexpr char kBanner[] =
    "pellix - anti bsp decompiling program version " PROGRAM_VERSION "\n"
    "\n"
    "Keeps one texinfo per set of surface flags for the brush sides of a level.\n"
    "Written by the pellix developers; free to use and share.\n";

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
  std::string text = std::string(kBanner) + "\npellix: " + reason + "\n" + SyntaxText(program);
  PrintCommandLineText(NamesStandardOutput(words) ? stderr : stdout, text);
  return kUsageError;
}

std::string HelpText(const std::string& program) {
  return std::string(kBanner) + SyntaxText(program) + "\nOptions, before the two file names (\"--\" ends them):\n" +
         OptionHelp(kOptions) +
         "\nAn output name of \"-\" writes the level to standard output and every message\n"
         "to standard error. Input and output may be the same file.\n";
}

void Protect(const std::string& input, const std::string& output) {
  PrintProgress("%s", kBanner);
  if (IsStandardOutputName(input.c_str())) {
    FatalError("refusing to read the level from standard input: a level is read whole from a file, so name it");
  }
  RefuseUnreplaceableOutput(output.c_str());
  LoadBSPFile(input.c_str(), AfterLastLump::kKeep, kRewrittenLumps);
  MergeTexinfos();
  PrintProgress("%5i unique texinfos from %i\n", num_unique_texinfos, num_texinfo);
  RemapBrushSides();
  WriteBSPFile(output.c_str());
}

int RunPellix(const std::vector<std::string>& arguments) {
  std::string program = arguments.empty() ? "pellix" : arguments[0];
  std::vector<std::string> words(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
  if (words.empty()) {
    PrintCommandLineText(stdout, std::string(kBanner) + SyntaxText(program));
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

  const std::string& output = command_line.names[1];
  SetQuiet(command_line.Has("--quiet"));
  if (IsStandardOutputName(output.c_str())) SendMessagesToStandardError();
  Protect(command_line.names[0], output);
  return 0;
}

}  // namespace

DEFINE_PROGRAM_MAIN(RunPellix)
