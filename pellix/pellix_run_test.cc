#include "pellix/pellix_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/message_stream.h"
#include "common/process_state.h"
#include "common/tracked_memory.h"
#include "level/level_tables.h"
#include "testing/captured_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/scratch_dir.h"

namespace {

// One brush whose sides name the given texinfo slots, over records with the
// given surface flags.
TestLevel LevelWith(const std::vector<int32_t>& flags, const std::vector<int16_t>& side_texinfos) {
  TestLevel level;
  for (int32_t value : flags) level.AddTexInfo("base/wall", {1, 0, 0}, 0, {0, 0, -1}, 0, value);
  std::vector<LevelBrushSide> sides;
  for (int16_t t : side_texinfos) sides.push_back({static_cast<uint16_t>(level.AddPlane({1, 0, 0}, 8)), t});
  level.AddBrush(sides);
  return level;
}

std::vector<int16_t> SideTexinfos(const std::vector<uint8_t>& file) {
  std::vector<int16_t> indices;
  for (const LevelBrushSide& side : LumpRecordsOf<LevelBrushSide>(file, LUMP_BRUSHSIDES)) indices.push_back(side.texinfo);
  return indices;
}

std::string Report(int unique, int total) {
  char line[64];
  std::snprintf(line, sizeof line, "%5i unique texinfos from %i\n", unique, total);
  return line;
}

constexpr char kProbe[] = "progress after the run\n";

// Runs in one process, one after the other, with the process state reset in
// between: each one's report, sides and stop are its own, and after each,
// finished or stopped, progress shows on standard output again.
TEST(ProtectLevel, EachRunInAProcessStandsAlone) {
  ScratchDir scratch;
  const std::string output = scratch.Path("out.bsp");
  const struct {
    const char* name;
    TestLevel level;
    bool quiet;
    bool missing_input;
    std::string printed;  // after the banner, when not quiet
    std::vector<int16_t> sides;
  } runs[] = {
      {"four records, slot 3 leads to 2", LevelWith({1, 2, 4, 4}, {3, 0}), false, false, Report(3, 4), {2, 0}},
      // Slot 3 now holds no record, so it goes to record 0 whatever the run
      // before found for it.
      {"one record, slot 3 past it", LevelWith({0}, {3, 0}), false, false, Report(1, 1), {0, 0}},
      {"quiet", LevelWith({8, 8}, {1}), true, false, "", {0}},
      {"a stopped run", LevelWith({}, {}), false, true, "", {}},
      {"after the stop", LevelWith({5, 6, 5}, {2, 1, -1}), false, false, Report(2, 3), {0, 1, -1}},
  };
  ResetProcessState();
  int64_t bytes_before = bytes_in_use;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    PellixOptions options{scratch.Path("in.bsp"), output, run.quiet};
    if (run.missing_input) options.input = scratch.Path("missing.bsp");
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(run.level));
    if (run.missing_input) {
      std::string printed = StdoutOfStop([&] { ProtectLevel(options); });
      EXPECT_EQ(printed.rfind(PellixBanner(), 0), 0u) << printed;
      EXPECT_NE(printed.find("\n************ ERROR ************\n"), std::string::npos) << printed;
    } else {
      std::string printed = StdoutOf([&] { ProtectLevel(options); });
      EXPECT_EQ(printed, run.quiet ? "" : PellixBanner() + run.printed);
      EXPECT_EQ(SideTexinfos(ReadFileBytes(output)), run.sides);
    }
    ResetProcessState();
    EXPECT_EQ(bytes_in_use, bytes_before);
    EXPECT_EQ(StdoutOf([] { PrintProgress("%s", kProbe); }), kProbe);
  }
}

// With "-" the level is the only thing on standard output; the messages went
// to standard error, and go back to standard output once the run is over.
TEST(ProtectLevel, StandardOutputCarriesOnlyTheLevel) {
  ScratchDir scratch;
  PellixOptions options{scratch.Path("in.bsp"), "-"};
  WriteFileBytes(options.input, BuildLevelFile(LevelWith({0, 0, 512}, {1, 2})));
  options.output = scratch.Path("out.bsp");
  ResetProcessState();
  StdoutOf([&] { ProtectLevel(options); });
  std::vector<uint8_t> expected = ReadFileBytes(options.output);
  ResetProcessState();

  options.output = "-";
  std::string printed = StdoutOf([&] { ProtectLevel(options); });
  ResetProcessState();
  EXPECT_EQ(std::vector<uint8_t>(printed.begin(), printed.end()), expected);
  EXPECT_EQ(SideTexinfos(expected), (std::vector<int16_t>{0, 2}));
  EXPECT_EQ(StdoutOf([] { PrintProgress("%s", kProbe); }), kProbe);
}

// The hook hears every phase that ended, in order, and none after a stop.
TEST(ProtectLevel, TheAfterPhaseHookHearsEachPhaseThatEnded) {
  using enum PellixPhase;
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(LevelWith({0, 512}, {1})));
  const struct {
    const char* name;
    std::string input;
    std::vector<PellixPhase> heard;
  } cases[] = {
      {"a finished run", "in.bsp", {kStart, kLoadLevel, kMergeTexinfos, kRemapBrushSides, kWriteLevel}},
      {"a run stopped by a missing level", "missing.bsp", {kStart}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    PellixOptions options{scratch.Path(test.input), scratch.Path("out.bsp")};
    std::vector<PellixPhase> heard;
    options.after_phase = [&heard](PellixPhase phase) { heard.push_back(phase); };
    ResetProcessState();
    CapturedRunOf([&] { ProtectLevel(options); });
    ResetProcessState();
    EXPECT_EQ(heard, test.heard);
  }
}

}  // namespace
