#include "korvex/dialects/side_texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "korvex/dialects/map_line.h"
#include "korvex/dialects/texture_axes.h"
#include "level/level_tables.h"
#include "testing/captured_output.h"
#include "testing/level_builder.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct TextureCase {
  const char* what;
  Vec3 normal;
  LevelTexInfo projection;
  int32_t texinfo_index;  // 1 or -1; the other slot holds a decoy
  int32_t contents;
  const char* expected;
};

std::string TextureText(int32_t texinfo_index, int32_t contents, int32_t plane_index) {
  MapLine line;
  AppendSideTexture(line, texinfo_index, contents, plane_index);
  return std::string(line.data(), line.size());
}

// Record slot 0 is what texinfo -1 reads; the decoy fills the slot that the
// side does not name, so a line that shows it read the wrong record.
std::string TextureLineOf(const TextureCase& test) {
  TestLevel level;
  LevelTexInfo decoy = TexInfoRecord("decoy/never", {0, 0, 1}, 99, {1, 0, 0}, 99, 77, 77);
  level.texinfo = {test.texinfo_index == -1 ? test.projection : decoy,
                   test.texinfo_index == -1 ? decoy : test.projection};
  level.AddPlane({0, 0, 1}, 0);
  level.AddPlane(test.normal, 128);
  LoadIntoTables(level);
  return TextureText(test.texinfo_index, test.contents, 1);
}

constexpr Vec3 kFloor = {0, 0, 1};

TEST(WriteSideTexture, RecoversNameOffsetsRotationAndScales) {
  const TextureCase cases[] = {
      {"floor", kFloor, TexInfoRecord("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0), 1, 1, "e1u1/floor 0 0 0 1 1\n"},
      {"floor at half scale with offsets", kFloor, TexInfoRecord("e1u1/half", {0.5f, 0, 0}, 16, {0, -0.5f, 0}, 32), 1,
       1, "e1u1/half 16 32 0 2 2\n"},
      {"wall facing x", {1, 0, 0}, TexInfoRecord("e1u1/wallx", {0, 1, 0}, 0, {0, 0, -1}, 0), 1, 1,
       "e1u1/wallx 0 0 0 1 1\n"},
      {"wall facing y, t row upwards", {0, 1, 0}, TexInfoRecord("e1u1/wally", {1, 0, 0}, 0, {0, 0, 1}, 0), 1, 1,
       "e1u1/wally 0 0 0 1 -1\n"},
      {"floor turned half way", kFloor, TexInfoRecord("e1u1/turned", {-1, 0, 0}, 0, {0, -1, 0}, 0), 1, 1,
       "e1u1/turned 0 0 -180 1 1\n"},
      {"floor turned a quarter", kFloor, TexInfoRecord("e1u1/quarter", {0, 1, 0}, 0, {1, 0, 0}, 0), 1, 1,
       "e1u1/quarter 0 0 -90 1 -1\n"},
      // Between floor and x wall: the floor wins; the wall's s base would give -90.
      {"tie between floor and wall", {0.70710677f, 0, 0.70710677f},
       TexInfoRecord("e1u1/slope", {1, 0, 0}, 0, {0, -1, 0}, 0), 1, 1, "e1u1/slope 0 0 0 1 1\n"},
      // Values from the first record; axes from the side's own -x wall (the
      // floor's would give -90); the brush's own contents force the long form.
      {"no projection of its own", {-1, 0, 0}, TexInfoRecord("e1u1/first", {0, 1, 0}, 4, {0, 0, -1}, 8), -1, 2,
       "e1u1/first 4 8 0 1 1 2 0 0\n"},
      {"solid with surface flags", kFloor, TexInfoRecord("e1u1/lit", {1, 0, 0}, 0, {0, -1, 0}, 0, 8, 0), 1, 1,
       "e1u1/lit 0 0 0 1 1 1 8 0\n"},
      {"contents 0 with plain surface", kFloor, TexInfoRecord("e1u1/plain", {1, 0, 0}, 0, {0, -1, 0}, 0), 1, 0,
       "e1u1/plain 0 0 0 1 1 0 0 0\n"},
      {"surface value alone", kFloor, TexInfoRecord("e1u1/value", {1, 0, 0}, 0.1f, {0, -1, 0}, -7.25f, 0, 300), 1, 1,
       "e1u1/value 0.1 -7.25 0 1 1 1 0 300\n"},
  };
  for (const TextureCase& test : cases) {
    EXPECT_EQ(TextureLineOf(test), test.expected) << test.what;
  }
}

TEST(WriteSideTexture, AppliesTheSignRulesAndTruncatesTheRotation) {
  const TextureCase cases[] = {
      // sin A < 0 while the s row's z is positive: the s scale turns negative.
      {"s row tilted up", kFloor, TexInfoRecord("r/tilt", {0.6f, 0, 0.8f}, 0, {0, -1, 0}, 0), 1, 1,
       "r/tilt 0 0 -53 -1 1\n"},
      // Both t conditions hold; the t scale is negated once, not twice.
      {"both t conditions", kFloor, TexInfoRecord("r/both", {0.6f, 0, 0.8f}, 0, {1, 0, 1}, 0), 1, 1,
       "r/both 0 0 -53 -1 -0.707107\n"},
      // -29.99994 degrees truncates toward zero.
      {"just under thirty degrees", kFloor, TexInfoRecord("r/thirty", {0.8660254f, 0.499999f, 0}, 0, {0, -1, 0}, 0),
       1, 1, "r/thirty 0 0 -29 1 1\n"},
  };
  for (const TextureCase& test : cases) {
    EXPECT_EQ(TextureLineOf(test), test.expected) << test.what;
  }
}

TEST(WriteSideTexture, RowsWithoutADirectionGiveFiniteNumbers) {
  const TextureCase cases[] = {
      {"zero s row", kFloor, TexInfoRecord("d/zs", {0, 0, 0}, 0, {0, -1, 0}, 0), 1, 1, "d/zs 0 0 0 1 1\n"},
      {"zero t row", kFloor, TexInfoRecord("d/zt", {1, 0, 0}, 0, {0, 0, 0}, 0), 1, 1, "d/zt 0 0 0 1 1\n"},
      {"s row not a number", kFloor, TexInfoRecord("d/ns", {kNan, 0, 0}, 0, {0, -1, 0}, 0), 1, 1, "d/ns 0 0 0 1 1\n"},
      {"t row not a number", kFloor, TexInfoRecord("d/nt", {1, 0, 0}, 0, {0, kNan, 0}, 0), 1, 1, "d/nt 0 0 0 1 1\n"},
      // The sign rules still see the stored component: -inf against cos 0 = 1.
      {"s row infinite", kFloor, TexInfoRecord("d/is", {-kInfinity, 0, 0}, 0, {0, -1, 0}, 0), 1, 1,
       "d/is 0 0 0 -1 1\n"},
      // Length 2^-149: the scale 2^149 is finite, the direction is lost.
      {"s row of the smallest float", kFloor, TexInfoRecord("d/tiny", {1e-45f, 0, 0}, 0, {0, -1, 0}, 0), 1, 1,
       "d/tiny 0 0 0 7.13624e+44 1\n"},
  };
  for (const TextureCase& test : cases) {
    EXPECT_EQ(TextureLineOf(test), test.expected) << test.what;
  }
}

TEST(WriteSideTexture, ANameThatFillsItsFieldIsWrittenWithoutReadingPastIt) {
  TextureCase test{"full name", kFloor, TexInfoRecord("", {1, 0, 0}, 0, {0, -1, 0}, 0), 1, 1, ""};
  std::memcpy(test.projection.texture_name, "abcdefghijklmnopqrstuvwxyz012345", 32);
  test.projection.next_texinfo = 0x41414141;  // "AAAA" right after the name
  EXPECT_EQ(TextureLineOf(test), "abcdefghijklmnopqrstuvwxyz012345 0 0 0 1 1\n");
}

TEST(WriteSideTexture, ALevelWithoutProjectionsReadsTheZeroFirstRecord) {
  TestLevel level;
  level.AddPlane({0, 0, 1}, 0);
  LoadIntoTables(level);
  EXPECT_EQ(TextureText(-1, 1, 0), " 0 0 0 1 1\n");
}

struct AxesCase {
  Vec3 normal;
  int entry;
};

TEST(ChooseTextureAxes, TakesTheEntryTheNormalLeansToMostAndTheEarlierOnATie) {
  const AxesCase cases[] = {
      {{0, 0, 1}, 0},       {{0, 0, -1}, 1},      {{1, 0, 0}, 2},   {{-1, 0, 0}, 3},
      {{0, 1, 0}, 4},       {{0, -1, 0}, 5},      {{0.6f, 0, 0.8f}, 0}, {{0.8f, 0, -0.6f}, 2},
      {{0, -0.8f, 0.6f}, 5}, {{0.70710677f, 0, 0.70710677f}, 0}, {{0.70710677f, 0.70710677f, 0}, 2},
      {{0, 0, 0}, 0},
      // A component that is not a number makes every lean a NaN, which
      // never beats anything: the floor, whatever the other components say.
      {{kNan, 1, 0}, 0},    {{1, kNan, 0.5f}, 0},
      // An infinite component times a table's 0 is a NaN too.
      {{kInfinity, 0, 1}, 2}, {{0, kInfinity, 1}, 4},
  };
  for (const AxesCase& test : cases) {
    LevelPlane plane{test.normal, 0, 0};
    Vec3 s_base = {9, 9, 9};
    Vec3 t_base = {9, 9, 9};
    ChooseTextureAxes(plane, s_base, t_base);
    const TextureAxisEntry& entry = texture_axis_table[test.entry];
    SCOPED_TRACE(testing::Message() << "normal " << test.normal.x << " " << test.normal.y << " " << test.normal.z);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s_base[i], entry.s_base[i]);
      EXPECT_EQ(t_base[i], entry.t_base[i]);
    }
  }
}

// Every record against every kind of plane, each pair twice and in another
// order: the kept fields read as the ones recovered afresh, and a record met
// again on another axis pair gets that pair's fields, not the kept ones.
TEST(SideFieldsCache, KeptFieldsReadAsRecoveredOnes) {
  TestLevel level;
  level.texinfo = {TexInfoRecord("a/floor", {1, 0, 0}, 4, {0, -1, 0}, 8),
                   TexInfoRecord("a/turned", {0.6f, 0.8f, 0}, 0, {-0.8f, 0.6f, 0}, 0, 1, 2),
                   TexInfoRecord("a/wall", {0, 1, 0}, 0, {0, 0, -1}, 0),
                   TexInfoRecord("a/zero", {0, 0, 0}, 0, {kNan, 0, 0}, 0),
                   TexInfoRecord("a/tiny", {1e-30f, 0, 0}, 0, {0, 0, kInfinity}, 0)};
  for (Vec3 normal : std::vector<Vec3>{{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0},
                                       {0.6f, 0, 0.8f}, {kNan, 1, 0}}) {
    level.AddPlane(normal, 64);
  }
  LoadIntoTables(level);
  SideFieldsCache cache;
  cache.Prepare(static_cast<int32_t>(level.texinfo.size()));
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t p = 0; p < static_cast<int32_t>(level.planes.size()); ++p) {
      for (int32_t t = -1; t < static_cast<int32_t>(level.texinfo.size()); ++t) {
        int32_t plane = pass == 0 ? p : static_cast<int32_t>(level.planes.size()) - 1 - p;
        SCOPED_TRACE("pass " + std::to_string(pass) + ", texinfo " + std::to_string(t) + ", plane " +
                     std::to_string(plane));
        MapLine fresh;
        AppendSideTexture(fresh, t, 1, plane);
        MapLine cached;
        AppendSideTexture(cached, t, 1, plane, &cache);
        EXPECT_EQ(std::string(cached.data(), cached.size()), std::string(fresh.data(), fresh.size()));
      }
    }
  }
}

}  // namespace
