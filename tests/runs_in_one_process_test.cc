// Many runs of both programs in one process, each compared with the same run
// in a process of its own: whatever a run sets or fills and leaves behind
// (where messages go, quiet mode, the refusal of includes, the tables, an
// output left open by a stop) shows in a run after it, or in progress printed
// between the runs. Between the runs the process state is reset, as every
// harness does.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "common/message_stream.h"
#include "common/process_state.h"
#include "korvex/korvex_run.h"
#include "korvex/writing/map_plan.h"
#include "pellix/pellix_run.h"
#include "testing/captured_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace fs = std::filesystem;

namespace {

enum class Program { kKorvex, kPellix };

// One run, as a command line and as the options of the same run in this
// process.
struct RunCase {
  const char* name;
  Program program;
  std::vector<std::string> options;  // the words before the two file names
  std::string input;                 // a level in the scratch folder
  std::string output;                // "-", or a file in the scratch folder
  int exit_status;                   // what the run ends with, in either process
};

// What a run left: its exit status, what it printed, and its output (the file,
// or standard output for "-"), with text-mode line ends read as the run
// through RunProgram reads them.
struct RunResult {
  int exit_status = -1;
  std::string output;
  std::string error_output;
  bool wrote_file = false;
  std::string file;
};

bool Has(const RunCase& run, const std::string& word) {
  for (const std::string& option : run.options) {
    if (option == word) return true;
  }
  return false;
}

// The dialect that the words after "--format" name; classic without them.
MapDialect DialectOf(const RunCase& run) {
  for (size_t i = 0; i + 1 < run.options.size(); ++i) {
    if (run.options[i] != "--format") continue;
    const MapDialect* named = MapDialectNamed(run.options[i + 1]);
    if (named != nullptr) return *named;
  }
  return DefaultMapDialect();
}

// korvex writes a map, through a text-mode stream; pellix writes a level.
bool WritesText(const RunCase& run) { return run.program == Program::kKorvex; }

std::string OutputPath(const ScratchDir& scratch, const RunCase& run) {
  return run.output == "-" ? run.output : scratch.Path(run.output);
}

void ReadOutputFile(const ScratchDir& scratch, const RunCase& run, RunResult& result) {
  if (run.output == "-") return;
  std::string path = scratch.Path(run.output);
  result.wrote_file = fs::exists(path);
  if (!result.wrote_file) return;
  result.file = WritesText(run) ? ReadTextModeFile(path) : ReadFileText(path);
  fs::remove(path);
}

RunResult InOwnProcess(const ScratchDir& scratch, const RunCase& run) {
  std::vector<std::string> words = run.options;
  words.push_back(scratch.Path(run.input));
  words.push_back(OutputPath(scratch, run));
  RunOptions options;
  options.working_directory = scratch.path();  // where the included files are
  options.binary_output = run.output == "-" && !WritesText(run);
  ProgramRun ran = RunProgram(run.program == Program::kKorvex ? KorvexProgram() : PellixProgram(), words, options);
  RunResult result;
  result.exit_status = ran.exit_status;
  result.output = ran.output;
  result.error_output = ran.error_output;
  ReadOutputFile(scratch, run, result);
  return result;
}

// The run in this process, in the working directory that the program had.
RunResult InThisProcess(const ScratchDir& scratch, const RunCase& run) {
  CapturedRun ran;
  if (run.program == Program::kKorvex) {
    KorvexOptions options;
    options.input = scratch.Path(run.input);
    options.output = OutputPath(scratch, run);
    options.dialect = DialectOf(run);
    options.quiet = Has(run, "-q");
    options.refuse_includes = Has(run, "--no-include");
    options.seal = Has(run, "--seal");
    ran = CapturedRunOf([&] { DecompileLevel(options); });
  } else {
    PellixOptions options{scratch.Path(run.input), OutputPath(scratch, run), Has(run, "-q")};
    ran = CapturedRunOf([&] { ProtectLevel(options); });
  }
  // What this process prints here goes to a capture file that the standard
  // descriptors share with no text-mode translation; only a map sent to "-"
  // went through a text-mode stream (the scratch file it is gathered in).
  RunResult result;
  result.exit_status = ran.exit_status;
  bool map_on_standard_output = run.output == "-" && WritesText(run);
  result.output = map_on_standard_output ? TextOfTextModeBytes(ran.output) : ran.output;
  result.error_output = ran.error_output;
  ReadOutputFile(scratch, run, result);
  return result;
}

// Output files are too long to print whole: where two of them part.
std::string FirstDifference(const std::string& here, const std::string& alone) {
  size_t at = 0;
  while (at < here.size() && at < alone.size() && here[at] == alone[at]) ++at;
  return "the output files differ from byte " + std::to_string(at) + " (" + std::to_string(here.size()) +
         " bytes here, " + std::to_string(alone.size()) + " in a process of its own): here \"" +
         here.substr(at, 40) + "\", alone \"" + alone.substr(at, 40) + "\"";
}

// The working directory is the scratch folder while this lives.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(saved_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path saved_;
};

// One more area-portal brush than the map writer's list holds: korvex stops
// inside the writer, with the map file open and the dialect's tables made.
TestLevel TooManyPortalBrushes() {
  TestLevel level = SampleLevel();
  for (int i = 0; i <= MAX_PORTAL_BRUSHES; ++i) level.brushes.push_back({0, 0, PORTAL_CONTENTS_BIT});
  return level;
}

constexpr char kProbe[] = "progress between the runs\n";

// Ordered so that each run would show what the one before it left: a run to
// "-" before runs to files, a quiet run and one refusing includes before
// runs that print and include, stops before runs that finish, pellix between
// korvex runs.
const RunCase kRuns[] = {
    {"korvex to standard output", Program::kKorvex, {}, "sample.bsp", "-", 0},
    {"korvex standard --seal to a file", Program::kKorvex, {"--format", "standard", "--seal"}, "sample.bsp",
     "sealed.map", 0},
    {"korvex, quiet, refusing its include, stops", Program::kKorvex, {"-q", "--no-include"}, "include.bsp",
     "refused.map", 1},
    {"korvex valve220 with its include", Program::kKorvex, {"--format", "valve220"}, "include.bsp", "included.map",
     0},
    {"korvex stopped inside the writer, to standard output", Program::kKorvex, {"--format", "standard"},
     "portals.bsp", "-", 1},
    {"pellix to standard output", Program::kPellix, {}, "sample.bsp", "-", 0},
    {"pellix, quiet, to a file", Program::kPellix, {"-q"}, "sample.bsp", "protected.bsp", 0},
    {"korvex classic to a file", Program::kKorvex, {}, "sample.bsp", "classic.map", 0},
    {"pellix stopped on a missing level", Program::kPellix, {}, "missing.bsp", "never.bsp", 1},
    {"pellix to a file", Program::kPellix, {}, "sample.bsp", "protected.bsp", 0},
};

TEST(RunsInOneProcess, EachRunGivesWhatItGivesInAProcessOfItsOwn) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("sample.bsp"), BuildLevelFile(SampleLevel()));
  TestLevel including = SampleLevel();
  including.entities = "{\n\"classname\" \"worldspawn\"\n}\n$include lights.txt\n";
  WriteFileBytes(scratch.Path("include.bsp"), BuildLevelFile(including));
  WriteFileText(scratch.Path("lights.txt"), "{\n\"classname\" \"light\"\n}\n");
  WriteFileBytes(scratch.Path("portals.bsp"), BuildLevelFile(TooManyPortalBrushes()));

  std::vector<RunResult> alone;
  for (const RunCase& run : kRuns) {
    SCOPED_TRACE(run.name);
    alone.push_back(InOwnProcess(scratch, run));
    ASSERT_EQ(alone.back().exit_status, run.exit_status) << alone.back().output << alone.back().error_output;
  }

  InFolder in_scratch(scratch.path());
  ResetProcessState();
  for (size_t i = 0; i < std::size(kRuns); ++i) {
    const RunCase& run = kRuns[i];
    SCOPED_TRACE(std::string("run ") + std::to_string(i + 1) + ": " + run.name);
    RunResult here = InThisProcess(scratch, run);
    ResetProcessState();
    EXPECT_EQ(here.exit_status, alone[i].exit_status);
    EXPECT_EQ(here.output, alone[i].output);
    EXPECT_EQ(here.error_output, alone[i].error_output);
    EXPECT_EQ(here.wrote_file, alone[i].wrote_file);
    EXPECT_TRUE(here.file == alone[i].file) << FirstDifference(here.file, alone[i].file);
    // A process of its own prints its progress on standard output before
    // any run, and so must this one after every run.
    CapturedRun probe = CapturedRunOf([] { PrintProgress("%s", kProbe); });
    EXPECT_EQ(probe.output, kProbe);
    EXPECT_EQ(probe.error_output, "");
  }
}

}  // namespace
