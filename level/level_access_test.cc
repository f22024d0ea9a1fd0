#include "level/level_access.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/captured_output.h"
#include "testing/expected_output.h"

namespace {

// Three records in use in every table, each marked by its index, so a lookup
// that returns the wrong record shows.
void LoadThreeOfEach() {
  ClearLevelTables();
  for (int i = 0; i < 3; ++i) {
    planes[i].distance = static_cast<float>(i);
    texinfo[i].surface_value = i;
    brushes[i].contents = i;
    brushsides[i].texinfo = static_cast<int16_t>(i);
    nodes[i].plane_index = i;
    leafs[i].contents = i;
    leafbrushes[i] = static_cast<uint16_t>(i);
  }
  num_planes = num_texinfo = num_brushes = num_brush_sides = num_nodes = num_leafs = num_leaf_brushes = 3;
}

// Each accessor as a function of the index that yields the marker of the
// record it found.
struct Accessor {
  const char* name;
  std::function<int64_t(int64_t)> marker_at;
  const char* stop;  // the message after "Caller: ", with %s for the index
};

const Accessor kAccessors[] = {
    {"PlaneAt", [](int64_t i) { return static_cast<int64_t>(PlaneAt(i, "Caller").distance); },
     "plane %s is outside the level's 3 planes"},
    {"TexinfoAt", [](int64_t i) { return int64_t{TexinfoAt(i, "Caller").surface_value}; },
     "texinfo %s is outside the level's 3 texinfo records"},
    {"BrushAt", [](int64_t i) { return int64_t{BrushAt(i, "Caller").contents}; },
     "brush %s is outside the level's 3 brushes"},
    {"BrushSideAt", [](int64_t i) { return int64_t{BrushSideAt(i, "Caller").texinfo}; },
     "brush side %s is outside the level's 3 brush sides"},
    {"NodeAt", [](int64_t i) { return int64_t{NodeAt(i, "Caller").plane_index}; },
     "node %s is outside the level's 3 nodes"},
    {"LeafAt", [](int64_t i) { return int64_t{LeafAt(i, "Caller").contents}; },
     "leaf %s is outside the level's 3 leafs"},
    {"LeafBrushAt", [](int64_t i) { return int64_t{LeafBrushAt(i, "Caller")}; },
     "leaf brush %s is outside the level's 3 leaf brushes"},
};

std::string Expected(const char* stop, int64_t index) {
  std::string text = stop;
  text.replace(text.find("%s"), 2, std::to_string(index));
  return std::string(kErrorFrame) + "Caller: " + text + "\n";
}

TEST(LevelAccess, RecordsInUseAreFoundAndEveryOtherIndexStopsNamingTheCaller) {
  // Past the count, the last slot of the smallest table, and values no
  // 16-bit or 32-bit field can reach the table with.
  const int64_t outside[] = {3, 4, -1, -2, MAX_MAP_MODELS - 1, 65535, INT32_MAX, INT32_MIN, INT64_MIN};
  for (const Accessor& accessor : kAccessors) {
    SCOPED_TRACE(accessor.name);
    LoadThreeOfEach();
    for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(accessor.marker_at(i), i);
    for (int64_t index : outside) {
      SCOPED_TRACE(index);
      EXPECT_EQ(StdoutOfStop([&] { accessor.marker_at(index); }), Expected(accessor.stop, index));
    }
  }
}

TEST(LevelAccess, ACountBeyondTheTableStillStopsAtItsCapacity) {
  ClearLevelTables();
  num_brushes = MAX_MAP_BRUSHES + 10;
  EXPECT_EQ(&BrushAt(MAX_MAP_BRUSHES - 1, "Caller"), &brushes[MAX_MAP_BRUSHES - 1]);
  EXPECT_EQ(StdoutOfStop([] { BrushAt(MAX_MAP_BRUSHES, "Caller"); }),
            std::string(kErrorFrame) + "Caller: brush 8192 is outside the level's 8202 brushes\n");
  ClearLevelTables();
}

// A side's texinfo of -1 names no record and reads the first slot, even in a
// level without records; any other value must name a record in use.
TEST(LevelAccess, SideTexinfoTakesNoneAsTheFirstSlot) {
  struct Case {
    int32_t loaded;
    int64_t index;
    bool found;
  };
  const Case cases[] = {
      {0, -1, true}, {3, -1, true}, {3, 0, true}, {3, 2, true}, {0, 0, false}, {3, 3, false}, {3, -2, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << test.loaded << " records, index " << test.index);
    LoadThreeOfEach();
    num_texinfo = test.loaded;
    EXPECT_EQ(IsSideTexinfo(test.index), test.found);
    if (test.found) {
      EXPECT_EQ(&SideTexinfoAt(test.index, "Caller"), &texinfo[test.index < 0 ? 0 : test.index]);
    } else {
      EXPECT_EQ(StdoutOfStop([&] { SideTexinfoAt(test.index, "Caller"); }),
                std::string(kErrorFrame) + "Caller: texinfo " + std::to_string(test.index) + " is outside the level's " +
                    std::to_string(test.loaded) + " texinfo records\n");
    }
  }
}

// Slots past the count are storage a side may name; past the table nothing is.
TEST(LevelAccess, TexinfoSlotsReachTheTableCapacity) {
  LoadThreeOfEach();
  for (int64_t index : {0, 3, MAX_MAP_TEXINFO - 1}) {
    EXPECT_TRUE(IsTexinfoSlot(index)) << index;
    EXPECT_EQ(&TexinfoSlotAt(index, "Caller"), &texinfo[index]);
  }
  for (int64_t index : {int64_t{-1}, int64_t{MAX_MAP_TEXINFO}, int64_t{32767}}) {
    EXPECT_FALSE(IsTexinfoSlot(index)) << index;
    EXPECT_EQ(StdoutOfStop([&] { TexinfoSlotAt(index, "Caller"); }),
              std::string(kErrorFrame) + "Caller: texinfo " + std::to_string(index) +
                  " is outside the texinfo table's 8192 slots\n");
  }
}

}  // namespace
