// korvex: decompiles a compiled level into map source.
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/program_main.h"
#include "common/program_version.h"
#include "common/standard_output.h"
#include "korvex/korvex_run.h"
#include "korvex/dialects/map_dialect.h"

namespace {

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
};

// The dialect option's help line names every dialect the writer knows.
const std::vector<OptionSpec>& Options() {
  static const std::string format_help = "write the map as " + MapDialectChoices();
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> all(std::begin(kOptions), std::end(kOptions));
    all.push_back({nullptr, "--format", "NAME", format_help.c_str()});
    all.push_back({nullptr, "--seal", nullptr, "also fill with caulk the solid space the brushes leave open"});
    return all;
  }();
  return options;
}

constexpr NameSpec kNames = {2, "an input and an output name"};

// The usual exit status for a command line that cannot be run.
constexpr int kUsageError = 2;

// The banner, the reason and the syntax; on standard error when standard
// output is to carry the map, so that the text cannot pass for one.
int ReportUsageError(const std::vector<std::string>& words, const std::string& reason) {
  std::string text = std::string(KorvexBanner()) + "korvex: " + reason + "\n\n" + kSyntax;
  PrintCommandLineText(NamesStandardOutput(words) ? stderr : stdout, text);
  return kUsageError;
}

std::string HelpText() {
  return std::string(KorvexBanner()) + kSyntax + "\nOptions, before the two file names (\"--\" ends them):\n" +
         OptionHelp(Options()) +
         "\nAn output name of \"-\" writes the map to standard output and every message to\n"
         "standard error.\n";
}

int RunKorvex(const std::vector<std::string>& arguments) {
  std::vector<std::string> words(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
  if (words.empty()) {
    PrintCommandLineText(stdout, std::string(KorvexBanner()) + kSyntax);
    return FinishStandardOutputText(0);
  }
  CommandLine command_line = ParseCommandLine(Options(), kNames, words);
  if (!command_line.error.empty()) return FinishStandardOutputText(ReportUsageError(words, command_line.error));
  if (command_line.Has("--help")) {
    PrintCommandLineText(stdout, HelpText());
    return FinishStandardOutputText(0);
  }
  if (command_line.Has("--version")) {
    PrintCommandLineText(stdout, "korvex " PROGRAM_VERSION "\n");
    return FinishStandardOutputText(0);
  }
  KorvexOptions options;
  if (const std::string* format_name = command_line.Value("--format"); format_name != nullptr) {
    const MapDialect* named = MapDialectNamed(*format_name);
    if (named == nullptr) {
      return FinishStandardOutputText(ReportUsageError(
          words, "unknown map format \"" + *format_name + "\"; the formats are " + AllMapDialectNames()));
    }
    options.dialect = *named;
  }
  options.seal = command_line.Has("--seal");
  if (options.seal && !IsForCompilers(options.dialect)) {
    return FinishStandardOutputText(ReportUsageError(words, "--seal needs " + ForCompilersFormatOptions()));
  }
  if (!command_line.names_error.empty()) {
    return FinishStandardOutputText(ReportUsageError(words, command_line.names_error));
  }

  options.input = command_line.names[0];
  options.output = command_line.names[1];
  options.quiet = command_line.Has("--quiet");
  options.refuse_includes = command_line.Has("--no-include");
  DecompileLevel(options);
  return 0;
}

}  // namespace

DEFINE_PROGRAM_MAIN(RunKorvex)
