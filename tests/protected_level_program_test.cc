// What pellix promises about the levels it protects, seen through korvex: the
// protected level decompiles to the same brushes, every side on the same three
// points, with texture fields now shared per set of surface flags.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/capacity_level.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {

// The three point groups that open every side line, one entry per side, and
// every other line of the map as it is.
struct MapShape {
  std::vector<std::string> side_points;
  std::vector<std::string> other_lines;
};

MapShape ShapeOf(const std::string& map) {
  MapShape shape;
  std::istringstream lines(map);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '(') {
      shape.other_lines.push_back(line);
      continue;
    }
    size_t end = 0;
    for (int group = 0; group < 3 && end != std::string::npos; ++group) end = line.find(") ", end + 1);
    EXPECT_NE(end, std::string::npos) << line;
    shape.side_points.push_back(line.substr(0, end + 2));
  }
  return shape;
}

std::string Decompile(const std::string& level, const std::string& map) {
  ProgramRun run = RunProgram(KorvexProgram(), {level, map});
  EXPECT_EQ(run.exit_status, 0) << run.output.substr(0, 2000);
  return ReadTextModeFile(map);
}

void ExpectSamePointsAfterProtection(const std::string& level_path) {
  ScratchDir scratch;
  std::string protected_path = scratch.Path("protected.bsp");
  ProgramRun protection = RunProgram(PellixProgram(), {level_path, protected_path});
  ASSERT_EQ(protection.exit_status, 0) << protection.output;
  MapShape original = ShapeOf(Decompile(level_path, scratch.Path("original.map")));
  MapShape protected_map = ShapeOf(Decompile(protected_path, scratch.Path("protected.map")));
  EXPECT_FALSE(original.side_points.empty());
  EXPECT_EQ(protected_map.side_points, original.side_points);
  EXPECT_EQ(protected_map.other_lines, original.other_lines);
}

TEST(ProtectedLevel, DecompilesToTheSamePointsAsTheOriginal) {
  ScratchDir scratch;
  const std::pair<const char*, TestLevel> levels[] = {{"sample", SampleLevel()}, {"capacity 1/8", CapacityLevel(8)}};
  for (const auto& [name, level] : levels) {
    SCOPED_TRACE(name);
    std::string path = scratch.Path(std::string(name) == "sample" ? "sample.bsp" : "capacity.bsp");
    WriteFileBytes(path, BuildLevelFile(level));
    ExpectSamePointsAfterProtection(path);
  }
}

TEST(ProtectedLevel, RealLevelsDecompileToTheSamePointsAfterProtection) {
  std::vector<std::string> paths = RealLevelPaths();
  if (paths.empty()) GTEST_SKIP() << "no real levels in '" << RealLevelsDir() << "'";
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    ExpectSamePointsAfterProtection(path);
  }
}

}  // namespace
