// korvex: decompiles a compiled level into map source.
#include <cstdio>
#include <string>
#include <vector>

#include "common/atomic_output.h"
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

// The usual exit status for a command line that cannot be run.
constexpr int kUsageError = 2;

int ReportUsageError(const std::string& reason) {
  std::fputs(kBanner, stdout);
  if (!reason.empty()) std::printf("korvex: %s\n\n", reason.c_str());
  std::fputs(kSyntax, stdout);
  return kUsageError;
}

void PrintHelp() {
  std::fputs(kBanner, stdout);
  std::fputs(kSyntax, stdout);
  std::printf("\nOptions, before the two file names (\"--\" ends them):\n%s", OptionHelp(kOptions).c_str());
  std::fputs(
      "\nAn output name of \"-\" writes the map to standard output and every message to\n"
      "standard error.\n",
      stdout);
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
  RefuseUnreplaceableOutput(output.c_str());

  PrintProgress("--- LoadBSPFile ---\n");
  LoadBSPFile(input.c_str(), AfterLastLump::kSkip);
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
    std::fputs(kBanner, stdout);
    std::fputs(kSyntax, stdout);
    return FinishStandardOutputText(0);
  }
  CommandLine command_line = ParseCommandLine(kOptions, words);
  if (!command_line.error.empty()) return FinishStandardOutputText(ReportUsageError(command_line.error));
  if (command_line.Has("--help")) {
    PrintHelp();
    return FinishStandardOutputText(0);
  }
  if (command_line.Has("--version")) {
    std::puts("korvex " PROGRAM_VERSION);
    return FinishStandardOutputText(0);
  }
  MapFormat format = MapFormat::kClassic;
  const std::string* format_name = command_line.Value("--format");
  if (format_name != nullptr && !MapFormatFromName(*format_name, &format)) {
    return FinishStandardOutputText(ReportUsageError("unknown map format \"" + *format_name +
                                                     "\"; the formats are classic, standard and valve220"));
  }
  if (command_line.names.size() != 2) return FinishStandardOutputText(ReportUsageError(""));

  const std::string& output = command_line.names[1];
  SetQuiet(command_line.Has("--quiet"));
  if (IsStandardOutputName(output.c_str())) SendMessagesToStandardError();
  SetIncludesRefused(command_line.Has("--no-include"));
  Decompile(command_line.names[0], output, format);
  return 0;
}

}  // namespace

DEFINE_PROGRAM_MAIN(RunKorvex)
