// korvex: decompiles a compiled level into map source.
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "common/native_path.h"
#include "common/program_main.h"
#include "common/program_version.h"
#include "common/standard_output.h"
#include "entities/entity_table.h"
#include "entities/script_tokenizer.h"
#include "korvex/brush_model.h"
#include "korvex/decompiled_lumps.h"
#include "korvex/level_check.h"
#include "korvex/map_file.h"
#include "korvex/map_format.h"
#include "korvex/map_writer.h"
#include "level/level_load.h"

namespace {

constexpr char kBanner[] =
    "korvex - .bsp to .map decompiler version " PROGRAM_VERSION "\n"
    "\n"
    "Rebuilds the entities and brushes of a compiled level as map source.\n"
    "Written by the korvex developers; free to use and share.\n"
    "\n";

constexpr char kSyntax[] =
    "Syntax:\n"
    "   korvex.exe input.bsp output.map\n"
    "\n"
    "  Reads input.bsp and writes output.map.\n";

constexpr OptionSpec kOptions[] = {
    {"-h", "--help", nullptr, "print this help and exit"},
    {nullptr, "--version", nullptr, "print the version and exit"},
    {"-q", "--quiet", nullptr, "print only warnings and errors"},
    {nullptr, "--no-include", nullptr, "refuse every $include in the level's entity text"},
    {nullptr, "--format", "NAME", "write the map as classic (the default), standard or valve220"},
};

constexpr NameSpec kNames = {2, "an input and an output name"};

// The usual exit status for a command line that cannot be run.
constexpr int kUsageError = 2;

// The banner, the reason and the syntax; on standard error when standard
// output is to carry the map, so that the text cannot pass for one.
int ReportUsageError(const std::vector<std::string>& words, const std::string& reason) {
  std::string text = std::string(kBanner) + "korvex: " + reason + "\n\n" + kSyntax;
  PrintCommandLineText(NamesStandardOutput(words) ? stderr : stdout, text);
  return kUsageError;
}

std::string HelpText() {
  return std::string(kBanner) + kSyntax + "\nOptions, before the two file names (\"--\" ends them):\n" +
         OptionHelp(kOptions) +
         "\nAn output name of \"-\" writes the map to standard output and every message to\n"
         "standard error.\n";
}

bool IsOwnInput(const std::string& input, const std::string& output) {
  if (IsStandardOutputName(output.c_str())) return IsStandardOutputFile(input.c_str());
  return AreSameFile(input.c_str(), output.c_str());
}

// Both refusals come before anything is read or written. Standard output sent
// to the input (">> level.bsp") counts as writing over it.
void RefuseUnusableFiles(const std::string& input, const std::string& output) {
  if (IsStandardOutputName(input.c_str())) {
    FatalError("refusing to read the level from standard input: a level is read whole from a file, so name it");
  }
  if (IsOwnInput(input, output)) {
    const std::string& named = IsStandardOutputName(output.c_str()) ? input : output;
    FatalError("refusing to write the map over its own input %s", named.c_str());
  }
}

void Decompile(const std::string& input, const std::string& output, MapFormat format) {
  PrintProgress("%s", kBanner);
  RefuseUnusableFiles(input, output);

  PrintProgress("--- LoadBSPFile ---\n");
  LoadBSPFile(input.c_str(), AfterLastLump::kSkip, kDecompiledLumps);
  ParseEntityLump();

  PrintProgress("--- SetBrushModel ---\n");
  SetBrushModel();
  CheckLevelReferences();

  // Created only now, so a level that fails to load or check leaves an
  // existing map file as it was.
  OpenMapFile(output.c_str());
  WriteMap(format);
  PrintProgress("\n");
  CloseMapFile();
}

int RunKorvex(const std::vector<std::string>& arguments) {
  std::vector<std::string> words(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
  if (words.empty()) {
    PrintCommandLineText(stdout, std::string(kBanner) + kSyntax);
    return 0;
  }
  CommandLine command_line = ParseCommandLine(kOptions, kNames, words);
  if (!command_line.error.empty()) return ReportUsageError(words, command_line.error);
  if (command_line.Has("--help")) {
    PrintCommandLineText(stdout, HelpText());
    return 0;
  }
  if (command_line.Has("--version")) {
    PrintCommandLineText(stdout, "korvex " PROGRAM_VERSION "\n");
    return 0;
  }
  MapFormat format = MapFormat::kClassic;
  const std::string* format_name = command_line.Value("--format");
  if (format_name != nullptr && !MapFormatFromName(*format_name, &format)) {
    return ReportUsageError(
        words, "unknown map format \"" + *format_name + "\"; the formats are classic, standard and valve220");
  }
  if (!command_line.names_error.empty()) return ReportUsageError(words, command_line.names_error);

  const std::string& output = command_line.names[1];
  SetQuiet(command_line.Has("--quiet"));
  if (IsStandardOutputName(output.c_str())) SendMessagesToStandardError();
  SetIncludesRefused(command_line.Has("--no-include"));
  Decompile(command_line.names[0], output, format);
  return 0;
}

}  // namespace

DEFINE_PROGRAM_MAIN(RunKorvex)
