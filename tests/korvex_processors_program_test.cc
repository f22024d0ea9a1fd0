// korvex formats brush blocks on the machine's other processors and writes
// them in order; a run confined to one processor formats every block on the
// thread that writes the map. Both must write the same map and print the same
// bytes, a failure included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "korvex/writing/brush_block_pipeline.h"
#include "korvex/dialects/map_dialect.h"
#include "testing/capacity_level.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"

namespace {

// The shell, and so the program it starts, kept to one processor.
constexpr char kOnOneProcessor[] = "taskset -pc 0 $$ > /dev/null;";

// Elsewhere than Linux there is no taskset to compare with: counted as one.
int ProcessorsAvailable() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return 1;
}

struct KorvexResult {
  ProgramRun run;
  std::vector<uint8_t> map;
};

KorvexResult RunKorvex(const std::string& input, const std::string& format, const std::string& prefix,
                       bool seal = false) {
  ScratchDir scratch;
  std::string output = scratch.Path("out.map");
  WriteFileText(output, "earlier map\n");
  RunOptions options;
  options.shell_prefix = prefix;
  KorvexResult result;
  std::vector<std::string> arguments = {"--format", format, input, output};
  if (seal) arguments.insert(arguments.begin(), "--seal");
  result.run = RunProgram(KorvexProgram(), arguments, options);
  result.map = ReadFileBytes(output);
  return result;
}

// Boxes enough that korvex takes helpers for them: each with planes of its
// own, six sides each.
constexpr int kBoxes = 1500;
static_assert(int64_t{kBoxes} * 6 >= BrushBlockPipeline::kSidesWorthHelpers);

TestLevel ManyBoxes() {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
  std::vector<uint16_t> brushes;
  for (int i = 0; i < kBoxes; ++i) {
    float x = static_cast<float>(64 * (i % 40));
    float y = static_cast<float>(64 * (i / 40));
    brushes.push_back(static_cast<uint16_t>(level.AddBoxBrush({x, y, 0}, {x + 32, y + 32, 32})));
  }
  level.AddModel(brushes);
  return level;
}

bool SkipWithoutTwoProcessors() { return ProcessorsAvailable() < 2; }

TEST(KorvexProcessors, OneProcessorWritesWhatSeveralWrite) {
  if (SkipWithoutTwoProcessors()) GTEST_SKIP() << "needs two processors and taskset";
  ScratchDir scratch;
  std::vector<std::string> levels = {scratch.Path("capacity_8.bsp"), scratch.Path("boxes.bsp")};
  WriteFileBytes(levels[0], BuildLevelFile(CapacityLevel(8)));
  WriteFileBytes(levels[1], BuildLevelFile(ManyBoxes()));
  for (const std::string& real : RealLevelPaths()) levels.push_back(real);
  for (const std::string& level : levels) {
    for (const MapDialect* dialect : MapDialects()) {
      const char* format = dialect->name;
      SCOPED_TRACE(level + " " + format);
      KorvexResult several = RunKorvex(level, format, "");
      KorvexResult one = RunKorvex(level, format, kOnOneProcessor);
      EXPECT_EQ(several.run.exit_status, 0) << several.run.output;
      EXPECT_EQ(one.run.exit_status, 0) << one.run.output;
      EXPECT_EQ(several.run.output, one.run.output);
      EXPECT_TRUE(several.map == one.map) << "the maps differ";
      if (!dialect->for_compilers) continue;
      // The seal fillers are blocks of the same map, formatted by helpers too.
      KorvexResult several_sealed = RunKorvex(level, format, "", true);
      KorvexResult one_sealed = RunKorvex(level, format, kOnOneProcessor, true);
      EXPECT_EQ(several_sealed.run.exit_status, 0) << several_sealed.run.output;
      EXPECT_EQ(several_sealed.run.output, one_sealed.run.output);
      EXPECT_TRUE(several_sealed.map == one_sealed.map) << "the sealed maps differ";
    }
  }
}

// A plane without a direction stops the run while the map is being written:
// the progress lines of every brush before it, then the error, and the
// earlier map stays.
TEST(KorvexProcessors, AFailureDeepInTheWorldStopsAtItsBrush) {
  constexpr int kBroken = 1111;
  TestLevel level = ManyBoxes();
  level.planes[level.brushsides[level.brushes[kBroken].first_side].plane_index].normal = {NAN, NAN, NAN};
  ScratchDir scratch;
  std::string input = scratch.Path("broken.bsp");
  WriteFileBytes(input, BuildLevelFile(level));
  std::string expected = kKorvexBanner + std::string("--- LoadBSPFile ---\n--- SetBrushModel ---\n--- WriteMap ---\n");
  for (int i = 0; i < kBroken; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "model 0: %6.3f%%\r", static_cast<double>(i) / kBoxes * 100);
    expected += line;
  }
  expected += Framed("BaseWindingForPlane: no axis found");
  std::vector<std::string> prefixes = {""};
  if (!SkipWithoutTwoProcessors()) prefixes.push_back(kOnOneProcessor);
  for (const std::string& prefix : prefixes) {
    SCOPED_TRACE(prefix.empty() ? "every processor" : "one processor");
    KorvexResult result = RunKorvex(input, "classic", prefix);
    EXPECT_EQ(result.run.exit_status, 1);
    EXPECT_EQ(result.run.output, expected);
    EXPECT_EQ(std::string(result.map.begin(), result.map.end()), "earlier map\n");
  }
}

}  // namespace
