#include "pellix/pellix_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/message_stream.h"
#include "common/tracked_memory.h"
#include "level/level_load.h"
#include "level/trailing_bytes.h"
#include "pellix/texinfo_merge.h"
#include "testing/captured_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

bool AllZero(const std::array<int32_t, MAX_MAP_TEXINFO>& table) {
  return std::all_of(table.begin(), table.end(), [](int32_t value) { return value == 0; });
}

// A run that kept bytes from after the last lump, merged the records and
// turned its messages quiet leaves none of it behind the reset.
TEST(ResetPellixRun, LeavesNothingOfAnEarlierRun) {
  ResetPellixRun();
  int64_t bytes_before = bytes_in_use;
  ScratchDir scratch;
  std::string path = scratch.Path("level.bsp");
  std::vector<uint8_t> file = BuildLevelFile(SampleLevel());
  const std::string extension = "extension data";
  file.insert(file.end(), extension.begin(), extension.end());
  WriteFileBytes(path, file);

  LoadBSPFile(path.c_str());
  MergeTexinfos();
  SetQuiet(true);
  SendMessagesToStandardError();
  ASSERT_EQ(trailing_bytes.length, static_cast<int32_t>(extension.size()));
  ASSERT_GT(bytes_in_use, bytes_before);
  ASSERT_EQ(num_unique_texinfos, 2);

  ResetPellixRun();
  EXPECT_EQ(bytes_in_use, bytes_before);
  EXPECT_EQ(trailing_bytes.length, 0);
  EXPECT_EQ(num_texinfo, 0);
  EXPECT_EQ(num_unique_texinfos, 0);
  EXPECT_TRUE(AllZero(unique_texinfos));
  EXPECT_TRUE(AllZero(texinfo_representative));
  EXPECT_EQ(StdoutOf([] { PrintProgress("%5i unique texinfos from %i\n", 2, 6); }), "    2 unique texinfos from 6\n");
}

}  // namespace
