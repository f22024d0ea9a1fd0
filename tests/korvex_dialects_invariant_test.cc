// korvex in every dialect on the generated levels and the real levels, read
// back as a compiler reads them and compared with the level: brushes in
// place, planes exact, projections kept (or counted where standard cannot
// hold them), and --format classic the same bytes as no option at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

#include "korvex/dialects/map_dialect.h"
#include "testing/file_bytes.h"
#include "testing/capacity_level.h"
#include "testing/level_builder.h"
#include "testing/random_level.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"
#include "tests/map_dialect_check.h"

namespace {

// The sums of each listed dialect, in the list's order.
struct RunTotals {
  std::vector<DialectCheckTotals> by_dialect = std::vector<DialectCheckTotals>(MapDialects().size());

  // Those of the dialect named standard.
  const DialectCheckTotals& Standard() const {
    for (size_t d = 0; d < MapDialects().size(); ++d) {
      if (std::string(MapDialects()[d]->name) == "standard") return by_dialect[d];
    }
    throw std::logic_error("no dialect is named standard");
  }
};

// Decompiles level_path in every dialect and checks each map; the classic
// map must be byte for byte the one written without an option.
void CheckEveryDialect(const std::string& level_path, RunTotals& run_totals) {
  ScratchDir scratch;
  ProgramRun plain = RunProgram(KorvexProgram(), {level_path, scratch.Path("plain.map")});
  ASSERT_EQ(plain.exit_status, 0) << plain.output;
  for (size_t d = 0; d < MapDialects().size(); ++d) {
    const MapDialect& dialect = *MapDialects()[d];
    SCOPED_TRACE(dialect.name);
    std::string map_path = scratch.Path(std::string(dialect.name) + ".map");
    ProgramRun run = RunProgram(KorvexProgram(), {std::string("--format=") + dialect.name, level_path, map_path});
    ASSERT_EQ(run.exit_status, 0) << run.output;
    if (&dialect == &DefaultMapDialect()) {
      EXPECT_EQ(ReadFileBytes(map_path), ReadFileBytes(scratch.Path("plain.map")));
      EXPECT_EQ(run.output, plain.output);
    }
    DialectCheckTotals totals = CheckMapAgainstLevel(level_path, ReadTextModeFile(map_path), dialect, run.output);
    DialectCheckTotals& sum = run_totals.by_dialect[d];
    sum.sides += totals.sides;
    sum.not_held += totals.not_held;
    sum.worst_normal = std::max(sum.worst_normal, totals.worst_normal);
    sum.worst_distance = std::max(sum.worst_distance, totals.worst_distance);
    sum.worst_row = std::max(sum.worst_row, totals.worst_row);
    sum.level_sides += totals.level_sides;
    sum.left_out += totals.left_out;
    sum.worst_growth = std::max(sum.worst_growth, totals.worst_growth);
  }
}

void Report(const char* what, const RunTotals& run_totals) {
  for (size_t d = 0; d < MapDialects().size(); ++d) {
    const DialectCheckTotals& t = run_totals.by_dialect[d];
    if (FormOfDialect(MapDialects()[d]->name) == MapForm::kClassic) {
      std::printf("%s, %s: %ld sides checked (projections not compared); worst normal deviation %.3g, "
                  "distance %.3g\n",
                  what, MapDialects()[d]->name, t.sides, t.worst_normal, t.worst_distance);
      continue;
    }
    std::printf("%s, %s: %ld sides checked, %ld not held; worst normal deviation %.3g, distance %.3g, row %.3g; "
                "%ld of %ld brush sides left out, brushes grown by at most %.3g\n",
                what, MapDialects()[d]->name, t.sides, t.not_held, t.worst_normal, t.worst_distance, t.worst_row,
                t.left_out, t.level_sides, t.worst_growth);
  }
}

TEST(KorvexDialects, GeneratedLevelsReadBackAsTheirLevelsInEveryDialect) {
  ScratchDir scratch;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> levels = {{"sample", BuildLevelFile(SampleLevel())},
                                                                       {"bench", BuildLevelFile(CapacityLevel(64))}};
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    RandomLevelFile generated = RandomLevel(seed);
    levels.emplace_back("random " + std::to_string(seed), BuildLevelFile(generated.level, generated.layout));
  }
  RunTotals totals;
  for (const auto& [name, bytes] : levels) {
    SCOPED_TRACE(name);
    std::string path = scratch.Path("level.bsp");
    WriteFileBytes(path, bytes);
    CheckEveryDialect(path, totals);
  }
  Report("generated levels", totals);
  EXPECT_GT(totals.Standard().not_held, 0);  // random projections are beyond standard
}

TEST(KorvexDialects, RealLevelsReadBackAsTheirLevelsInEveryDialect) {
  const std::vector<std::string> level_paths = RealLevelPaths();
  if (level_paths.empty()) GTEST_SKIP() << "no real levels in '" << RealLevelsDir() << "'";
  for (const std::string& level_path : level_paths) {
    SCOPED_TRACE(level_path);
    RunTotals totals;
    CheckEveryDialect(level_path, totals);
    Report(level_path.c_str(), totals);
    // On levels built from maps every side that standard holds comes back
    // within a millionth of its row, as in valve220.
    EXPECT_LE(totals.Standard().worst_row, 1e-6);
  }
}

}  // namespace
