#include "pellix/texinfo_merge.h"

#include <gtest/gtest.h>

#include <vector>

#include "level/level_tables.h"
#include "testing/level_builder.h"

namespace {

LevelTexInfo Record(int32_t flags, const char* name = "base/wall", float s_offset = 0, int32_t value = 0) {
  return TexInfoRecord(name, {1, 0, 0}, s_offset, {0, 0, -1}, 0, flags, value);
}

void LoadTexinfos(const std::vector<LevelTexInfo>& records) {
  TestLevel level;
  level.texinfo = records;
  LoadIntoTables(level);
}

TEST(TexinfosMatch, OnlySurfaceFlagsDecide) {
  EXPECT_TRUE(TexinfosMatch(Record(4, "a", 0, 1), Record(4, "b", 16, 9)));
  EXPECT_FALSE(TexinfosMatch(Record(4, "same"), Record(5, "same")));
  EXPECT_FALSE(TexinfosMatch(Record(0), Record(static_cast<int32_t>(0x80000000))));
}

struct MergeCase {
  const char* name;
  std::vector<int32_t> flags;
  std::vector<int32_t> unique;
  std::vector<int32_t> representative;
};

TEST(MergeTexinfos, FirstOccurrenceLeadsEachClass) {
  const MergeCase cases[] = {
      {"none", {}, {}, {}},
      {"two alike then another", {0, 0, 512}, {0, 2}, {0, 0, 2}},
      {"classes interleaved", {4, 0, 4, 8, 0, 8, 4}, {0, 1, 3}, {0, 1, 0, 3, 1, 3, 0}},
      {"all distinct", {1, 2, 4, 8}, {0, 1, 2, 3}, {0, 1, 2, 3}},
      {"all alike", {-1, -1, -1}, {0}, {0, 0, 0}},
  };
  for (const MergeCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<LevelTexInfo> records;
    for (size_t i = 0; i < test.flags.size(); ++i) {
      records.push_back(Record(test.flags[i], i % 2 ? "odd" : "even", static_cast<float>(i)));
    }
    LoadTexinfos(records);
    MergeTexinfos();
    ASSERT_EQ(num_unique_texinfos, static_cast<int32_t>(test.unique.size()));
    EXPECT_EQ(std::vector<int32_t>(unique_texinfos.begin(), unique_texinfos.begin() + num_unique_texinfos),
              test.unique);
    EXPECT_EQ(std::vector<int32_t>(texinfo_representative.begin(), texinfo_representative.begin() + num_texinfo),
              test.representative);
  }
}

TEST(MergeTexinfos, SlotsPastTheCountPointAtRecordZeroAfterAnEarlierMerge) {
  LoadTexinfos({Record(1), Record(2), Record(4), Record(4)});
  MergeTexinfos();
  EXPECT_EQ(texinfo_representative[3], 2);
  LoadTexinfos({Record(1)});
  MergeTexinfos();
  for (int32_t i = 0; i < MAX_MAP_TEXINFO; ++i) ASSERT_EQ(texinfo_representative[i], 0) << i;
}

TEST(MergeTexinfos, FullTableOfDistinctFlags) {
  std::vector<LevelTexInfo> records;
  for (int32_t i = 0; i < MAX_MAP_TEXINFO; ++i) records.push_back(Record(i * 3));
  LoadTexinfos(records);
  MergeTexinfos();
  EXPECT_EQ(num_unique_texinfos, MAX_MAP_TEXINFO);
  EXPECT_EQ(unique_texinfos[MAX_MAP_TEXINFO - 1], MAX_MAP_TEXINFO - 1);
  EXPECT_EQ(texinfo_representative[MAX_MAP_TEXINFO - 1], MAX_MAP_TEXINFO - 1);
}

}  // namespace
