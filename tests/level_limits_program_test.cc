// Levels whose lumps outgrow the classic tables, as community engines load
// them: a program takes such a level when the lump is one it does not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "korvex/dialects/map_dialect.h"
#include "level/level_records.h"
#include "level/level_tables.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

constexpr size_t kLargeVisibility = 2621440;  // 2.5 MiB, past the 1 MiB table

// The sample level with a visibility lump past its table: a cluster table of
// three pairs, then bytes that all differ from their neighbours.
TestLevel WithLargeVisibility(TestLevel level) {
  level.SetClusterCount(3);
  size_t header = level.visdata.size();
  level.visdata.resize(kLargeVisibility);
  for (size_t i = header; i < level.visdata.size(); ++i) level.visdata[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return level;
}

struct LevelRun {
  ProgramRun run;
  std::vector<uint8_t> output;  // empty when no output file was made
};

LevelRun RunOn(const std::string& program, std::vector<std::string> options, const TestLevel& level) {
  ScratchDir scratch;
  std::string input = scratch.Path("in.bsp");
  std::string output = scratch.Path("out");
  WriteFileBytes(input, BuildLevelFile(level));
  options.push_back(input);
  options.push_back(output);
  RunOptions run_options;
  run_options.working_directory = scratch.path();
  LevelRun result{RunProgram(program, options, run_options), {}};
  if (std::filesystem::exists(output)) result.output = ReadFileBytes(output);
  return result;
}

// korvex never reads the visibility lump: the map and everything printed are
// what the same level with a small one gives, in every format.
TEST(LevelLimits, KorvexDecompilesALevelWithAVisibilityLumpPastItsTable) {
  std::vector<std::vector<std::string>> formats = {{}};
  for (const MapDialect* dialect : MapDialects()) {
    if (dialect != &DefaultMapDialect()) formats.push_back({"--format", dialect->name});
  }
  for (const std::vector<std::string>& format : formats) {
    SCOPED_TRACE(format.empty() ? DefaultMapDialect().name : format[1]);
    LevelRun small = RunOn(KorvexProgram(), format, SampleLevel());
    LevelRun large = RunOn(KorvexProgram(), format, WithLargeVisibility(SampleLevel()));
    ASSERT_EQ(small.run.exit_status, 0) << small.run.output;
    EXPECT_EQ(large.run.exit_status, 0);
    EXPECT_EQ(large.run.output, small.run.output);
    EXPECT_FALSE(large.output.empty());
    EXPECT_EQ(large.output, small.output);
  }
}

// pellix changes only texinfo references: a lump past its table that it does
// not read comes back byte for byte, and every other lump as for the same
// level without it.
TEST(LevelLimits, PellixKeepsLumpsPastTheirTablesByteForByte) {
  TestLevel with_brushes = SampleLevel();
  with_brushes.raw_lumps[LUMP_BRUSHES] = std::vector<uint8_t>((MAX_MAP_BRUSHES + 1) * sizeof(LevelBrush), 0x5A);
  const struct {
    const char* name;
    TestLevel level;
    int large_lump;
  } cases[] = {
      {"visibility", WithLargeVisibility(SampleLevel()), LUMP_VISIBILITY},
      {"brushes", with_brushes, LUMP_BRUSHES},
  };
  LevelRun small = RunOn(PellixProgram(), {}, SampleLevel());
  ASSERT_EQ(small.run.exit_status, 0) << small.run.output;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<uint8_t> input = BuildLevelFile(test.level);
    LevelRun large = RunOn(PellixProgram(), {}, test.level);
    ASSERT_EQ(large.run.exit_status, 0) << large.run.output;
    EXPECT_EQ(large.run.output, small.run.output);
    EXPECT_EQ(LumpOf(large.output, test.large_lump), LumpOf(input, test.large_lump));
    for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
      if (lump != test.large_lump) {
        EXPECT_EQ(LumpOf(large.output, lump), LumpOf(small.output, lump)) << lump;
      }
    }
  }
}

// A lump the program reads must fit its table, as it always had to.
TEST(LevelLimits, ALumpTheProgramReadsMustStillFitItsTable) {
  TestLevel brushes_past = WithLargeVisibility(SampleLevel());
  brushes_past.raw_lumps[LUMP_BRUSHES] = std::vector<uint8_t>((MAX_MAP_BRUSHES + 1) * sizeof(LevelBrush), 0);
  TestLevel sides_past = WithLargeVisibility(SampleLevel());
  sides_past.raw_lumps[LUMP_BRUSHSIDES] = std::vector<uint8_t>((MAX_MAP_BRUSHSIDES + 1) * sizeof(LevelBrushSide), 0);
  const struct {
    const char* name;
    std::string program;
    const TestLevel& level;
    std::string expected;
  } cases[] = {
      {"korvex, brushes", KorvexProgram(), brushes_past,
       kKorvexBanner + std::string("--- LoadBSPFile ---\n") +
           Framed("LoadBSPFile: lump brushes is 98316 bytes, more than its table holds (98304)")},
      {"pellix, brush sides", PellixProgram(), sides_past,
       kPellixBanner + Framed("LoadBSPFile: lump brushsides is 262148 bytes, more than its table holds (262144)")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    LevelRun run = RunOn(test.program, {}, test.level);
    EXPECT_EQ(run.run.exit_status, 1);
    EXPECT_EQ(run.run.output, test.expected);
    EXPECT_TRUE(run.output.empty()) << "an output file was made";
  }
}

}  // namespace
