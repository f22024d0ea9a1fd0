#include "korvex/korvex_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/process_state.h"
#include "common/tracked_memory.h"
#include "korvex/writing/map_plan.h"
#include "testing/captured_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

struct Decompiled {
  std::string printed;
  std::string map;
};

KorvexOptions OptionsFor(const ScratchDir& scratch, const TestLevel& level, const MapDialect& dialect) {
  KorvexOptions options;
  options.input = scratch.Path("level.bsp");
  options.output = scratch.Path("level.map");
  options.dialect = dialect;
  WriteFileBytes(options.input, BuildLevelFile(level));
  return options;
}

// A korvex run on level in this process.
Decompiled Decompile(const TestLevel& level, const MapDialect& dialect = DefaultMapDialect()) {
  ScratchDir scratch;
  KorvexOptions options = OptionsFor(scratch, level, dialect);
  Decompiled result;
  result.printed = StdoutOf([&] { DecompileLevel(options); });
  result.map = ReadFileText(options.output);
  return result;
}

// What a run on level that stops prints.
std::string StopOf(const TestLevel& level, const MapDialect& dialect = DefaultMapDialect()) {
  ScratchDir scratch;
  KorvexOptions options = OptionsFor(scratch, level, dialect);
  return StdoutOfStop([&] { DecompileLevel(options); });
}

struct LeftoverCase {
  const char* name;
  std::function<void()> leave_behind;
};

// The sample level with one area-portal brush more than the writer's list
// holds, so that a run stops inside the writer, once the map file is open
// and the dialect has made its tables.
TestLevel TooManyPortalBrushes() {
  TestLevel level = SampleLevel();
  for (int i = 0; i <= MAX_PORTAL_BRUSHES; ++i) level.brushes.push_back({0, 0, PORTAL_CONTENTS_BIT});
  return level;
}

const LeftoverCase kLeftovers[] = {
    {"a valve220 map",
     [] {
       const MapDialect* valve220 = MapDialectNamed("valve220");
       ASSERT_NE(valve220, nullptr);
       Decompile(SampleLevel(), *valve220);
     }},
    {"a run stopped inside the writer",
     [] {
       for (const MapDialect* dialect : MapDialects()) {
         std::string printed = StopOf(TooManyPortalBrushes(), *dialect);
         EXPECT_NE(printed.find("WriteMap: more than 1024 areaportal brushes"), std::string::npos) << printed.substr(printed.size() > 300 ? printed.size() - 300 : 0);
       }
     }},
    {"a run stopped before the map", [] {
       TestLevel level = SampleLevel();
       level.brushsides[7].texinfo = 99;
       EXPECT_NE(StopOf(level).find("CheckLevelReferences: "), std::string::npos);
     }},
    {"a quiet run to standard output, whose messages went to standard error",
     [] {
       ScratchDir scratch;
       KorvexOptions options = OptionsFor(scratch, SampleLevel(), DefaultMapDialect());
       options.output = "-";
       options.quiet = true;
       EXPECT_NE(StdoutOf([&] { DecompileLevel(options); }).find("\"classname\" \"worldspawn\""), std::string::npos);
     }},
};

// What one run leaves in the process (memory, counters) is gone after the
// reset, and what it set (the message settings) went with the run: the
// tracked bytes are back, and the sample level decompiles as it did in a
// fresh process.
TEST(ResetProcessState, LeavesNothingOfAnEarlierKorvexRun) {
  ResetProcessState();
  int64_t bytes_before = bytes_in_use;
  Decompiled fresh = Decompile(SampleLevel());
  ResetProcessState();
  ASSERT_EQ(bytes_in_use, bytes_before);
  ASSERT_NE(fresh.printed.find("--- WriteMap ---"), std::string::npos);
  for (const LeftoverCase& test : kLeftovers) {
    SCOPED_TRACE(test.name);
    test.leave_behind();
    ResetProcessState();
    EXPECT_EQ(bytes_in_use, bytes_before);
    Decompiled again = Decompile(SampleLevel());
    EXPECT_EQ(again.printed, fresh.printed);
    EXPECT_EQ(again.map, fresh.map);
    ResetProcessState();
  }
}

// The hook hears every phase that ended, in order, and none after a stop.
TEST(DecompileLevel, TheAfterPhaseHookHearsEachPhaseThatEnded) {
  using enum KorvexPhase;
  TestLevel broken = SampleLevel();
  broken.brushsides[7].texinfo = 99;
  const struct {
    const char* name;
    TestLevel level;
    std::vector<KorvexPhase> heard;
  } cases[] = {
      {"a finished run", SampleLevel(),
       {kStart, kLoadLevel, kParseEntities, kBrushOwnership, kCheckReferences, kPlanBrushes, kWriteMap}},
      {"a run stopped by the reference check", broken, {kStart, kLoadLevel, kParseEntities, kBrushOwnership}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchDir scratch;
    KorvexOptions options = OptionsFor(scratch, test.level, DefaultMapDialect());
    std::vector<KorvexPhase> heard;
    options.after_phase = [&heard](KorvexPhase phase) { heard.push_back(phase); };
    ResetProcessState();
    CapturedRunOf([&] { DecompileLevel(options); });
    ResetProcessState();
    EXPECT_EQ(heard, test.heard);
  }
}

}  // namespace
