// pellix: protects a compiled level against decompiling by pointing every
// brush side at one shared texinfo record per set of surface flags.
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
#include "pellix/pellix_run.h"

namespace {

constexpr OptionSpec kOptions[] = {
    {"-h", "--help", nullptr, "print this help and exit"},
    {nullptr, "--version", nullptr, "print the version and exit"},
    {"-q", "--quiet", nullptr, "print only warnings and errors"},
    {"-d", "--output-dir", "DIR", "batch: write each input to DIR/NAME.bsp"},
    {nullptr, "--in-place", nullptr, "batch: protect each input over itself"},
    {"-f", "--force", nullptr, "batch: replace levels that exist in DIR (else they are skipped)"},
    {"-j", "--jobs", "N", "batch: protect N levels at a time (default: the processors)"},
    // The batch gives it to the run of each level; see batch_figures.h.
    {nullptr, kBatchFiguresOption, nullptr, nullptr},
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
  std::string text = std::string(PellixBanner()) + "\npellix: " + reason + " (see pellix --help)\n" + SyntaxText(program);
  PrintCommandLineText(AnyWordNamesStandardOutput(words) ? stderr : stdout, text);
  return kUsageError;
}

std::string HelpText(const std::string& program) {
  return std::string(PellixBanner()) + SyntaxText(program) + "\nOptions, before the two file names (\"--\" ends them):\n" +
         OptionHelp(kOptions) +
         "\nAn output name of \"-\" writes the level to standard output and every message\n"
         "to standard error. Input and output may be the same file.\n"
         "\n"
         "Batch mode: pellix [OPTIONS] -d DIR IN... writes each input IN to DIR/NAME.bsp\n"
         "(NAME: its name without the folder and the last suffix; a folder stands for the\n"
         ".bsp files in it), and pellix [OPTIONS] --in-place IN... protects each over\n"
         "itself, several levels at a time. What each level's run prints comes together,\n"
         "in input order, each line after \"IN: \", and then one line of:\n"
         "  IN: written OUT: L texinfo leaders from R, W warnings\n"
         "  IN: skipped: OUT exists (-f replaces it)\n"
         "  IN: failed: REASON\n"
         "and a closing line, \"N levels: N written, N skipped, N failed (T s)\". With -q\n"
         "only the warnings, the failures and the closing line are printed. The exit\n"
         "status is 1 when any level failed.\n";
}

// Every input through a run of its own.
int RunPellixBatch(const std::vector<std::string>& words, const std::string& program, bool quiet,
                   const BatchOptions& batch) {
  CommandLine command_line = ParseCommandLine(kOptions, kBatchNames, words);
  if (!command_line.names_error.empty()) {
    return FinishStandardOutputText(ReportUsageError(words, program, command_line.names_error));
  }
  BatchPlan plan =
      PlanBatch({command_line.names, batch.output_folder, ".bsp", "; --in-place protects a level over itself"});
  if (!plan.usage_error.empty()) return FinishStandardOutputText(ReportUsageError(words, program, plan.usage_error));
  BatchSettings settings;
  settings.banner = PellixBanner();
  settings.program = program;
  settings.quiet = quiet;
  settings.force = batch.force;
  settings.jobs = batch.jobs;
  settings.output_folder = batch.output_folder;
  return RunBatch(settings, plan);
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
  BatchOptions batch;
  std::string batch_error = ReadBatchOptions(command_line, &batch);
  if (!batch_error.empty()) return FinishStandardOutputText(ReportUsageError(words, program, batch_error));
  if (AsksForBatch(command_line)) return RunPellixBatch(words, program, command_line.Has("--quiet"), batch);
  if (!command_line.names_error.empty()) {
    return FinishStandardOutputText(ReportUsageError(words, program, command_line.names_error));
  }

  PellixOptions options;
  options.input = command_line.names[0];
  options.output = command_line.names[1];
  options.quiet = command_line.Has("--quiet");
  options.report_figures = command_line.Has(kBatchFiguresOption);
  ProtectLevel(options);
  return 0;
}

}  // namespace

DEFINE_PROGRAM_MAIN(RunPellix)
