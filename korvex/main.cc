// korvex: decompiles a compiled level into map source.
#include <cstdio>
#include <string>
#include <vector>

#include "common/batch/batch_figures.h"
#include "common/batch/batch_levels.h"
#include "common/batch/batch_options.h"
#include "common/batch/batch_run.h"
#include "common/command_line.h"
#include "common/output/descriptor_targets.h"
#include "common/program_main.h"
#include "common/program_version.h"
#include "common/standard_output.h"
#include "korvex/korvex_run.h"
#include "korvex/dialects/map_dialect.h"

namespace {

// RunKorvex prints this with the banner for a bare command, and usage errors and the help text end
// or begin with it. HelpText appends its next section directly, so the closing newline has to
// stay.
constexpr char kSyntax[] =
    "Syntax:\n"
    "   korvex.exe input.bsp output.map\n"
    "\n"
    "  Reads input.bsp and writes output.map.\n";

// Each entry is the short name, the long name, the name of the value and the help text; a null
// value name marks a plain switch. RunKorvex asks for options by their long name as text, so a
// name changed here must change there too.
constexpr OptionSpec kOptions[] = {
    {"-h", "--help", nullptr, "print this help and exit"},
    {nullptr, "--version", nullptr, "print the version and exit"},
    {"-q", "--quiet", nullptr, "print only warnings and errors"},
    {nullptr, "--no-include", nullptr, "refuse every $include in the level's entity text"},
};

// The dialect option's help line names every dialect the writer knows.
const std::vector<OptionSpec>& Options() {
  // The --format entry keeps a bare pointer into this string, so it has to live as long as the
  // list and be built before it.
  static const std::string format_help = "write the map as " + MapDialectChoices();
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> all(std::begin(kOptions), std::end(kOptions));
    all.push_back({nullptr, "--format", "NAME", format_help.c_str()});
    all.push_back({nullptr, "--seal", nullptr, "also fill with caulk the solid space the brushes leave open"});
    all.push_back({"-d", "--output-dir", "DIR", "batch: write each input to DIR/NAME.map"});
    all.push_back({"-f", "--force", nullptr, "batch: replace maps that exist (else they are skipped)"});
    all.push_back({"-j", "--jobs", "N", "batch: decompile N levels at a time (default: the processors)"});
    // The batch gives it to the run of each level; see batch_figures.h.
    all.push_back({nullptr, kBatchFiguresOption, nullptr, nullptr});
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
  std::string text = std::string(KorvexBanner()) + "korvex: " + reason + " (see korvex --help)\n\n" + kSyntax;
  // Looks at the raw words, because the command line may be the very thing that failed to parse.
  PrintCommandLineText(AnyWordNamesStandardOutput(words) ? stderr : stdout, text);
  return kUsageError;
}

// The option lines come from Options(), so a new option needs no edit here; the batch paragraph is
// written by hand and has to follow the batch's messages.
std::string HelpText() {
  return std::string(KorvexBanner()) + kSyntax + "\nOptions, before the two file names (\"--\" ends them):\n" +
         OptionHelp(Options()) +
         "\nAn output name of \"-\" writes the map to standard output and every message to\n"
         "standard error.\n"
         "\n"
         "Batch mode: korvex [OPTIONS] -d DIR IN... writes each input IN to DIR/NAME.map\n"
         "(NAME: its name without the folder and the last suffix; a folder stands for the\n"
         ".bsp files in it), several levels at a time. What each level's run prints comes\n"
         "together, in input order, each line after \"IN: \", and then one line of:\n"
         "  IN: written OUT: B brushes, S sides (L left out), F fillers, W warnings\n"
         "  IN: skipped: OUT exists (-f replaces it)\n"
         "  IN: failed: REASON\n"
         "and a closing line, \"N levels: N written, N skipped, N failed (T s)\". With -q\n"
         "only the warnings, the failures and the closing line are printed. The exit\n"
         "status is 1 when any level failed.\n";
}

std::string Lowered(std::string text) {
  // Only A to Z change, whatever the locale: "Valve220" becomes "valve220", and every other byte
  // stays as it is.
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// The dialect that --format names, in any case; a name given twice must be
// the same name. Gives the usage error, or "".
std::string ReadFormat(const CommandLine& command_line, KorvexOptions* options) {
  const std::string* first = nullptr;
  for (const GivenOption& given : command_line.options) {
    if (std::string(given.option->long_name) != "--format") continue;
    // Comparing with the first name is enough: "Classic" then "classic" passes, "classic" then
    // "valve220" is refused.
    if (first != nullptr && Lowered(given.value) != Lowered(*first)) {
      return "--format is given twice, as " + *first + " and as " + given.value;
    }
    if (first == nullptr) first = &given.value;
  }
  // Without --format the dialect stays the default that KorvexOptions starts with.
  if (first == nullptr) return "";
  const MapDialect* named = MapDialectNamed(Lowered(*first));
  if (named == nullptr) {
    std::vector<std::string> names;
    for (const MapDialect* dialect : MapDialects()) names.push_back(dialect->name);
    std::string nearest = NearestName(*first, names);
    return "unknown map format \"" + *first + "\"; the formats are " + AllMapDialectNames() +
           (nearest.empty() ? "" : "; did you mean " + nearest + "?");
  }
  // Reached only with a known name, so options is unchanged whenever an error is returned.
  options->dialect = *named;
  return "";
}

// Every input through a run of its own, with the choices of this command
// line.
int RunKorvexBatch(const std::vector<std::string>& arguments, const std::vector<std::string>& words,
                   const KorvexOptions& options, const BatchOptions& batch) {
  // Parsed a second time because RunKorvex counted the names against kNames, which wants exactly
  // two, while a batch has its own rule. Errors in the options themselves were already reported
  // there.
  CommandLine command_line = ParseCommandLine(Options(), kBatchNames, words);
  if (!command_line.names_error.empty()) {
    return FinishStandardOutputText(ReportUsageError(words, command_line.names_error));
  }
  BatchPlan plan = PlanBatch({command_line.names, batch.output_folder, ".map", ""});
  if (!plan.usage_error.empty()) return FinishStandardOutputText(ReportUsageError(words, plan.usage_error));
  BatchSettings settings;
  settings.banner = KorvexBanner();
  settings.program = arguments.empty() ? "korvex" : arguments[0];
  // Whatever changes a level's map has to be handed on through level_options; an option that
  // RunKorvex learns but this list lacks would be lost in a batch.
  if (options.refuse_includes) settings.level_options.push_back("--no-include");
  // Passed even for the default, and by the dialect's own name, so each level gets the dialect
  // already settled here.
  settings.level_options.push_back(std::string("--format=") + options.dialect.name);
  if (options.seal) settings.level_options.push_back("--seal");
  settings.quiet = options.quiet;
  settings.force = batch.force;
  settings.jobs = batch.jobs;
  settings.output_folder = batch.output_folder;
  return RunBatch(settings, plan);
}

int RunKorvex(const std::vector<std::string>& arguments) {
  // Drops the program's name; with an empty argument list, stepping past the first element would
  // go beyond the end.
  std::vector<std::string> words(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
  if (words.empty()) {
    PrintCommandLineText(stdout, std::string(KorvexBanner()) + kSyntax);
    return FinishStandardOutputText(0);
  }
  CommandLine command_line = ParseCommandLine(Options(), kNames, words);
  // Covers the options only. A wrong number of names is in names_error, which waits until it is
  // known whether this is a batch.
  if (!command_line.error.empty()) return FinishStandardOutputText(ReportUsageError(words, command_line.error));
  // Asked before the format and the names are checked, so help needs no file names and works
  // beside an unknown format.
  if (command_line.Has("--help")) {
    PrintCommandLineText(stdout, HelpText());
    return FinishStandardOutputText(0);
  }
  if (command_line.Has("--version")) {
    PrintCommandLineText(stdout, "korvex " PROGRAM_VERSION "\n");
    return FinishStandardOutputText(0);
  }
  KorvexOptions options;
  // Has to come before the --seal check, which judges the dialect chosen here.
  std::string format_error = ReadFormat(command_line, &options);
  if (!format_error.empty()) return FinishStandardOutputText(ReportUsageError(words, format_error));
  options.seal = command_line.Has("--seal");
  if (options.seal && !IsForCompilers(options.dialect)) {
    return FinishStandardOutputText(ReportUsageError(words, "--seal needs " + ForCompilersFormatOptions()));
  }
  BatchOptions batch;
  std::string batch_error = ReadBatchOptions(command_line, &batch);
  if (!batch_error.empty()) return FinishStandardOutputText(ReportUsageError(words, batch_error));
  options.quiet = command_line.Has("--quiet");
  options.refuse_includes = command_line.Has("--no-include");
  // Must precede the names check: "-d out a.bsp b.bsp c.bsp" gives three names, which is right for
  // a batch but an error for a single run.
  if (AsksForBatch(command_line)) return RunKorvexBatch(arguments, words, options, batch);
  if (!command_line.names_error.empty()) {
    return FinishStandardOutputText(ReportUsageError(words, command_line.names_error));
  }

  options.report_figures = command_line.Has(kBatchFiguresOption);
  // With names_error empty, kNames guarantees both names, so the two indexes exist.
  options.input = command_line.names[0];
  options.output = command_line.names[1];
  // A fatal stop leaves through FatalError, so the 0 below is returned only for a run that
  // finished.
  DecompileLevel(options);
  return 0;
}

}  // namespace

DEFINE_PROGRAM_MAIN(RunKorvex)
