/*
 * Checks how texinfo records are grouped by surface flags, first on the comparison alone and then
 * on whole merges. Records are built in memory and loaded into the global table, from which the
 * merge fills a TexinfoClasses. The expected leaders come from hand-written cases, from tables
 * where each record leads itself, and from a plain scan that serves as a second implementation.
 */
#include "pellix/texinfo_merge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "level/level_tables.h"
#include "testing/level_builder.h"
#include "testing/random.h"

namespace {

LevelTexInfo Record(int32_t flags, const char* name = "base/wall", float s_offset = 0, int32_t value = 0) {
  return TexInfoRecord(name, {1, 0, 0}, s_offset, {0, 0, -1}, 0, flags, value);
}

// Stops at num_leaders, since the merge leaves the entries beyond it unset.
std::vector<int32_t> Leaders(const TexinfoClasses& classes) {
  return {classes.leaders.begin(), classes.leaders.begin() + classes.num_leaders};
}

std::vector<int32_t> LeaderOfEachRecord(const TexinfoClasses& classes) {
  return {classes.leader_of.begin(), classes.leader_of.begin() + classes.num_records};
}

void LoadTexinfos(const std::vector<LevelTexInfo>& records) {
  TestLevel level;
  level.texinfo = records;
  LoadIntoTables(level);
}

TEST(TexinfosMatch, OnlySurfaceFlagsDecide) {
  EXPECT_TRUE(TexinfosMatch(Record(4, "a", 0, 1), Record(4, "b", 16, 9)));
  EXPECT_FALSE(TexinfosMatch(Record(4, "same"), Record(5, "same")));
  // Only the sign bit differs here, so the comparison has to cover the whole word.
  EXPECT_FALSE(TexinfosMatch(Record(0), Record(static_cast<int32_t>(0x80000000))));
}

struct MergeCase {
  const char* name;
  std::vector<int32_t> flags;
  std::vector<int32_t> unique;
  // Holds record indices, not positions in unique: in the interleaved case record 5 has flags 8,
  // first seen at record 3, so its entry is 3 although that leader is third in the list.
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
      // Name and offset differ between records with equal flags, so a merge that looked at either
      // would find too many classes.
      records.push_back(Record(test.flags[i], i % 2 ? "odd" : "even", static_cast<float>(i)));
    }
    LoadTexinfos(records);
    TexinfoClasses classes;
    MergeTexinfos(classes);
    EXPECT_EQ(Leaders(classes), test.unique);
    EXPECT_EQ(LeaderOfEachRecord(classes), test.representative);
  }
}

// A merge sees only the records of its own level; every slot past them leads
// to record 0.
TEST(MergeTexinfos, SlotsPastTheRecordsLeadToRecordZero) {
  LoadTexinfos({Record(1), Record(2), Record(4), Record(4)});
  TexinfoClasses classes;
  MergeTexinfos(classes);
  EXPECT_EQ(classes.LeaderOfSlot(3), 2);
  // The same classes object is filled again on purpose. Its entry for slot 3 still holds 2 from
  // the first merge, but num_records is now 1, so LeaderOfSlot answers 0 without reading it.
  LoadTexinfos({Record(1)});
  MergeTexinfos(classes);
  EXPECT_EQ(Leaders(classes), std::vector<int32_t>{0});
  for (int32_t t = 0; t < MAX_MAP_TEXINFO; ++t) ASSERT_EQ(classes.LeaderOfSlot(t), 0) << t;
}

// Every record its own class fills the index as no real level does, and flag
// words that share their low bits (multiples of 2^19) probe along one run.
TEST(MergeTexinfos, FullTablesOfDistinctFlags) {
  const struct {
    const char* name;
    // Must give a different value for each i below MAX_MAP_TEXINFO. With 8192 records the shift
    // peaks at 8191 * 2^19, which still fits in 32 unsigned bits, and the last case runs from
    // INT32_MIN + 8192 down to INT32_MIN + 1 without overflow.
    int32_t (*flags)(int32_t i);
  } cases[] = {
      {"steps of three", [](int32_t i) { return i * 3; }},
      {"low bits all zero", [](int32_t i) { return static_cast<int32_t>(static_cast<uint32_t>(i) << 19); }},
      {"descending from the most negative", [](int32_t i) { return INT32_MIN + (MAX_MAP_TEXINFO - i); }},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<LevelTexInfo> records;
    for (int32_t i = 0; i < MAX_MAP_TEXINFO; ++i) records.push_back(Record(test.flags(i)));
    LoadTexinfos(records);
    TexinfoClasses classes;
    MergeTexinfos(classes);
    // The index has grown to its full 16384 slots and ends half occupied, so even the longest
    // probe meets an empty slot.
    ASSERT_EQ(classes.num_leaders, MAX_MAP_TEXINFO);
    for (int32_t i = 0; i < MAX_MAP_TEXINFO; ++i) {
      ASSERT_EQ(classes.leaders[i], i);
      ASSERT_EQ(classes.leader_of[i], i);
    }
  }
}

// Against the first-match scan over the leaders, on random levels with few
// and with many flag values, so that both full and sparse classes occur.
TEST(MergeTexinfos, AgreesWithAScanOfTheLeadersFoundSoFar) {
  // The seed is fixed so that a failing round can be repeated.
  Random random(20261226);
  for (int32_t values : {1, 3, 40, 5000, 1 << 30}) {
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("flag values " + std::to_string(values) + ", round " + std::to_string(round));
      int32_t count = static_cast<int32_t>(random.Below(MAX_MAP_TEXINFO + 1));
      std::vector<LevelTexInfo> records;
      // Names, offsets and values vary too: they must not split a class.
      for (int32_t i = 0; i < count; ++i) {
        // The shift by 7 brings in negative flag words; with a single value every record gets -7
        // and one class remains.
        int32_t flags = static_cast<int32_t>(random.Below(values)) - 7;
        std::string name = "base/wall" + std::to_string(random.Below(5));
        float s_offset = static_cast<float>(random.Below(64));
        records.push_back(Record(flags, name.c_str(), s_offset, random.Below(9)));
      }
      std::vector<int32_t> leaders;
      std::vector<int32_t> leader_of;
      for (int32_t i = 0; i < count; ++i) {
        size_t j = 0;
        while (j < leaders.size() && records[leaders[j]].surface_flags != records[i].surface_flags) ++j;
        // When nothing matched, j equals the old size, so the push puts i at leaders[j] and the
        // next line reads the right leader in both cases.
        if (j == leaders.size()) leaders.push_back(i);
        leader_of.push_back(leaders[j]);
      }
      LoadTexinfos(records);
      TexinfoClasses classes;
      MergeTexinfos(classes);
      EXPECT_EQ(Leaders(classes), leaders);
      EXPECT_EQ(LeaderOfEachRecord(classes), leader_of);
    }
  }
}

}  // namespace
