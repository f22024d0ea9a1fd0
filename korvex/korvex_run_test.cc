#include "korvex/korvex_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/message_stream.h"
#include "common/tracked_memory.h"
#include "entities/entity_table.h"
#include "geometry/winding.h"
#include "korvex/brush_model.h"
#include "korvex/map_file.h"
#include "korvex/map_writer.h"
#include "level/level_load.h"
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

// korvex's phases on level in this process, the map captured in memory.
Decompiled Decompile(const TestLevel& level, MapFormat format = MapFormat::kClassic) {
  ScratchDir scratch;
  std::string path = scratch.Path("level.bsp");
  WriteFileBytes(path, BuildLevelFile(level));
  Decompiled result;
  result.printed = StdoutOf([&] {
    LoadBSPFile(path.c_str(), AfterLastLump::kSkip);
    ParseEntityLump();
    SetBrushModel();
    result.map = TextWrittenTo(map_file, [&] { WriteMap(format); });
  });
  return result;
}

struct LeftoverCase {
  const char* name;
  std::function<void()> leave_behind;
};

const LeftoverCase kLeftovers[] = {
    {"a valve220 map, whose record texts stay for the run", [] { Decompile(SampleLevel(), MapFormat::kValve220); }},
    {"a winding never released", [] { BaseWindingForPlane({0, 0, 1}, 64); }},
    {"a run stopped inside the writer",
     [] {
       TestLevel level = SampleLevel();
       level.brushsides[7].texinfo = 99;
       StdoutOfStop([&] { Decompile(level); });
     }},
    {"quiet, with messages on standard error",
     [] {
       SetQuiet(true);
       SendMessagesToStandardError();
     }},
};

// What one run leaves in the process (memory, settings, counters) is gone
// after the reset: the tracked bytes are back, and the sample level
// decompiles as it did in a fresh process.
TEST(ResetKorvexRun, LeavesNothingOfAnEarlierRun) {
  ResetKorvexRun();
  int64_t bytes_before = bytes_in_use;
  Decompiled fresh = Decompile(SampleLevel());
  ResetKorvexRun();
  ASSERT_EQ(bytes_in_use, bytes_before);
  ASSERT_NE(fresh.printed.find("--- WriteMap ---"), std::string::npos);
  for (const LeftoverCase& test : kLeftovers) {
    SCOPED_TRACE(test.name);
    test.leave_behind();
    ResetKorvexRun();
    EXPECT_EQ(bytes_in_use, bytes_before);
    Decompiled again = Decompile(SampleLevel());
    EXPECT_EQ(again.printed, fresh.printed);
    EXPECT_EQ(again.map, fresh.map);
    ResetKorvexRun();
  }
}

}  // namespace
