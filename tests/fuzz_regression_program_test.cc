// Replays every input that once broke a fuzz target through the real
// programs, korvex in every variant its fuzz target runs: each must end in a
// normal run or a framed fatal error with exit status 1, never a crash, and a
// failed run leaves no output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "korvex/dialects/map_dialect.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// A missing folder gives an empty list instead of an error, so each caller decides whether having
// no inputs is a failure or a skip.
std::vector<fs::path> RegressionInputs(const std::string& target) {
  std::vector<fs::path> inputs;
  fs::path folder = fs::path(FUZZ_REGRESSIONS_DIR) / target;
  if (fs::is_directory(folder)) {
    for (const auto& entry : fs::directory_iterator(folder)) inputs.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting makes each run replay the files in the same
  // sequence.
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// The options of each korvex run that the fuzz target makes of an input:
// every dialect, and those written for compilers once more with --seal.
std::vector<std::vector<std::string>> KorvexVariants() {
  std::vector<std::vector<std::string>> variants;
  for (const MapDialect* dialect : MapDialects()) {
    variants.push_back({"--format", dialect->name});
    if (dialect->for_compilers) variants.push_back({"--format", dialect->name, "--seal"});
  }
  return variants;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += " " + word;
  return text;
}

void ExpectCleanEnd(const std::string& program, const std::vector<std::string>& options_before,
                    const std::string& input, const std::string& name) {
  ScratchDir scratch;
  std::string output = scratch.Path("out");
  RunOptions options;
  options.working_directory = scratch.path();
  std::vector<std::string> arguments = options_before;
  arguments.push_back(input);
  arguments.push_back(output);
  ProgramRun run = RunProgram(program, arguments, options);
  SCOPED_TRACE(name + "\n" + run.output.substr(0, 2000));
  ASSERT_TRUE(run.exit_status == 0 || run.exit_status == 1) << "exit status " << run.exit_status;
  if (run.exit_status == 1) {
    bool framed = run.output.find(kErrorFrame) != std::string::npos;
    bool incomplete_line = run.output.find(" is incomplete\n") != std::string::npos;
    EXPECT_TRUE(framed || incomplete_line);
    EXPECT_FALSE(fs::exists(output)) << "a failed run left an output file";
  } else {
    EXPECT_TRUE(fs::exists(output));
  }
}

TEST(FuzzRegressions, LevelInputsEndCleanlyInBothPrograms) {
  std::vector<fs::path> inputs = RegressionInputs("pellix");
  std::vector<fs::path> korvex_inputs = RegressionInputs("korvex");
  inputs.insert(inputs.end(), korvex_inputs.begin(), korvex_inputs.end());
  ASSERT_FALSE(inputs.empty()) << "no regression inputs under " << FUZZ_REGRESSIONS_DIR;
  for (const fs::path& input : inputs) {
    ExpectCleanEnd(PellixProgram(), {}, input.string(), "pellix " + input.filename().string());
    for (const std::vector<std::string>& variant : KorvexVariants()) {
      std::string name = "korvex" + Joined(variant) + " " + input.filename().string();
      ExpectCleanEnd(KorvexProgram(), variant, input.string(), name);
    }
  }
}

TEST(FuzzRegressions, EntityTextInputsEndCleanlyInKorvex) {
  std::vector<fs::path> inputs = RegressionInputs("entities");
  if (inputs.empty()) GTEST_SKIP() << "no entity text regressions kept";
  for (const fs::path& input : inputs) {
    ScratchDir scratch;
    TestLevel level;
    std::vector<uint8_t> text = ReadFileBytes(input.string());
    level.entities.assign(text.begin(), text.end());
    std::string level_path = scratch.Path("level.bsp");
    WriteFileBytes(level_path, BuildLevelFile(level));
    for (const std::vector<std::string>& variant : KorvexVariants()) {
      std::string name = "korvex" + Joined(variant) + " on entities " + input.filename().string();
      ExpectCleanEnd(KorvexProgram(), variant, level_path, name);
    }
  }
}

}  // namespace
