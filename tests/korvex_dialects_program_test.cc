// korvex --format standard and --format valve220 on small built levels: the
// texture part of every side line compared with text written out here, whole
// maps and standard output byte for byte, the option's errors, and each map
// read back as a compiler reads it.
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "korvex/dialects/map_dialect.h"
#include "testing/file_bytes.h"
#include "testing/expected_output.h"
#include "tests/map_dialect_check.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {

// Feeds the x/nan_t row and the b/unbounded projection. NaN compares unequal to itself, so the
// tests look for its effect in the written text and do not compare it as a number.
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr Vec3 kFloor = {0, 0, 1};

// One row becomes one projection record, one plane and one brush with a single side, so the row's
// place in the table is also the place of its side line in the map. Rows can be added anywhere but
// first: the side of row 0 is given -1 in place of its own record.
struct TextureCase {
  const char* name;  // the texture name, which says what the case is
  // The plane's facing picks the pair of axes that a standard line implies. In x/tie the normal
  // lies halfway between x and z and the floor's pair is expected, s along x and t along -y, not
  // the wall's pair with s along y.
  Vec3 normal;
  // Texels per unit along the axis, so the written scale is one over the length: 0.5 in
  // x/half_scale gives 2. Standard measures the part left after dropping the plane's main
  // direction, valve220 the whole axis. In x/tilted, {0.6, 0, 0.8} on a floor leaves 0.6 and gives
  // 1.6667 in standard, while its full length of 1 gives about 1 in valve220.
  Vec3 s_axis;
  // Standard writes whole texels and valve220 keeps the fraction. In x/half_texel 0.5 becomes 1
  // and -2.5 becomes -3, so halves go away from zero.
  float s_offset;
  // With s along x, the unrotated t axis runs along -y on a floor and down on a wall. A t axis the
  // other way round shows in standard as a negative second scale, as in x/mirrored_t and
  // x/wall_y_t_up; valve220 writes the axis itself and keeps the scale positive.
  Vec3 t_axis;
  float t_offset;
  int32_t flags;
  // The three numbers at the end of a line are contents, flags and a value, here 0. They are
  // expected when flags are set or contents differ from 1: x/lit ends in 1 8 0 and x/contents_0 in
  // 0 0 0, while x/floor, with flags 0 and contents 1, ends at its scales.
  int32_t contents;
  const char* standard;  // the side line after the points
  const char* valve220;
  // False where the standard line loses something, which makes the side count in the program's
  // warning. In x/thirty_and_a_half the 30.5 degrees become 30, and the scale 1.00004 is one over
  // the cosine of the lost half degree.
  bool held;  // by the standard dialect
};

// The texture part a case expects in a dialect written for compilers, or
// nullptr for a dialect the table has no column for.
const char* ExpectedTexturePart(const TextureCase& test, const std::string& dialect) {
  // A null result makes the calling test fail with a message, so a newly listed dialect for
  // compilers needs a column in the table and a line here.
  if (dialect == "standard") return test.standard;
  if (dialect == "valve220") return test.valve220;
  return nullptr;
}

// Record 0 is what a side without a projection of its own (-1) reads.
const TextureCase kTextureCases[] = {
    {"x/no_projection", {-1, 0, 0}, {0, 1, 0}, 4, {0, 0, -1}, 8, 0, 2, "x/no_projection 4 8 0 1 1 2 0 0",
     "x/no_projection [ 0 1 0 4 ] [ 0 0 -1 8 ] 0 1 1 2 0 0", true},
    {"x/floor", kFloor, {1, 0, 0}, 0, {0, -1, 0}, 0, 0, 1, "x/floor 0 0 0 1 1", "x/floor [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1",
     true},
    {"x/half_scale", kFloor, {0.5f, 0, 0}, 16, {0, -0.5f, 0}, 32, 0, 1, "x/half_scale 16 32 0 2 2",
     "x/half_scale [ 1 0 0 16 ] [ 0 -1 0 32 ] 0 2 2", true},
    {"x/wall_x", {1, 0, 0}, {0, 1, 0}, 0, {0, 0, -1}, 0, 0, 1, "x/wall_x 0 0 0 1 1",
     "x/wall_x [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1", true},
    {"x/wall_y_t_up", {0, 1, 0}, {1, 0, 0}, 0, {0, 0, 1}, 0, 0, 1, "x/wall_y_t_up 0 0 0 1 -1",
     "x/wall_y_t_up [ 1 0 0 0 ] [ 0 0 1 0 ] 0 1 1", true},
    // Classic writes these two as rotations of -180 and -90 with positive
    // scales, which a compiler turns into flipped floors.
    {"x/mirrored_s", kFloor, {-1, 0, 0}, 0, {0, -1, 0}, 0, 0, 1, "x/mirrored_s 0 0 180 1 -1",
     "x/mirrored_s [ -1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1", true},
    {"x/quarter_turn", kFloor, {0, 1, 0}, 0, {1, 0, 0}, 0, 0, 1, "x/quarter_turn 0 0 90 1 1",
     "x/quarter_turn [ 0 1 0 0 ] [ 1 0 0 0 ] 0 1 1", true},
    {"x/quarter_back", kFloor, {0, -1, 0}, 0, {-1, 0, 0}, 0, 0, 1, "x/quarter_back 0 0 270 1 1",
     "x/quarter_back [ 0 -1 0 0 ] [ -1 0 0 0 ] 0 1 1", true},
    {"x/mirrored_t", kFloor, {1, 0, 0}, 0, {0, 1, 0}, 0, 0, 1, "x/mirrored_t 0 0 0 1 -1",
     "x/mirrored_t [ 1 0 0 0 ] [ 0 1 0 0 ] 0 1 1", true},
    {"x/half_turn", kFloor, {-1, 0, 0}, 0, {0, 1, 0}, 0, 0, 1, "x/half_turn 0 0 180 1 1",
     "x/half_turn [ -1 0 0 0 ] [ 0 1 0 0 ] 0 1 1", true},
    {"x/tie", {0.70710677f, 0, 0.70710677f}, {1, 0, 0}, 0, {0, -1, 0}, 0, 0, 1, "x/tie 0 0 0 1 1",
     "x/tie [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1", true},
    {"x/lit", kFloor, {1, 0, 0}, 0, {0, -1, 0}, 0, 8, 1, "x/lit 0 0 0 1 1 1 8 0",
     "x/lit [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1 1 8 0", true},
    {"x/contents_0", kFloor, {1, 0, 0}, 0, {0, -1, 0}, 0, 0, 0, "x/contents_0 0 0 0 1 1 0 0 0",
     "x/contents_0 [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1 0 0 0", true},
    {"x/thirty", kFloor, {0.8660254f, 0.5f, 0}, 0, {0.5f, -0.8660254f, 0}, 0, 0, 1, "x/thirty 0 0 30 1.0000000134611737 1.0000000134611737",
     "x/thirty [ 0.8660253998985324 0.5000000067305869 0 0 ] [ 0.5000000067305869 -0.8660253998985324 0 0 ] 0 "
     "1.0000000134611737 1.0000000134611737",
     true},
    // Nearest, not truncated: -89.9999 degrees is 270, not -89.
    {"x/almost_ninety", kFloor, {1.7453293e-06f, -1, 0}, 0, {-1, -1.7453293e-06f, 0}, 0, 0, 1,
     "x/almost_ninety 0 0 270 1 1",
     "x/almost_ninety [ 1.745329313959771e-06 -0.9999999999984769 0 0 ] [ -0.9999999999984769 "
     "-1.745329313959771e-06 0 0 ] 0 0.9999999999984769 0.9999999999984769",
     true},
    {"x/sheared", kFloor, {1, 0, 0}, 0, {0.5f, -1, 0}, 0, 0, 1, "x/sheared 0 0 0 1 1",
     "x/sheared [ 1 0 0 0 ] [ 0.4472135954999579 -0.8944271909999159 0 0 ] 0 1 0.8944271909999159", false},
    {"x/tilted", kFloor, {0.6f, 0, 0.8f}, 0, {0, -1, 0}, 0, 0, 1, "x/tilted 0 0 0 1.6666666004392863 1",
     "x/tilted [ 0.6000000095367429 0 0.7999999928474427 0 ] [ 0 -1 0 0 ] 0 0.9999999761581426 1", false},
    {"x/half_texel", kFloor, {1, 0, 0}, 0.5f, {0, -1, 0}, -2.5f, 0, 1, "x/half_texel 1 -3 0 1 1",
     "x/half_texel [ 1 0 0 0.5 ] [ 0 -1 0 -2.5 ] 0 1 1", false},
    {"x/thirty_and_a_half", kFloor, {0.86162916f, 0.50753836f, 0}, 0, {0.50753836f, -0.86162916f, 0}, 0, 0, 1,
     "x/thirty_and_a_half 0 0 30 1.0000380468253887 1.0000380468253887",
     "x/thirty_and_a_half [ 0.8616291608748993 0.5075383622249819 0 0 ] [ 0.5075383622249819 -0.8616291608748993 0 "
     "0 ] 0 0.9999999684483051 0.9999999684483051",
     false},
    {"x/zero_s", kFloor, {0, 0, 0}, 0, {0, -1, 0}, 0, 0, 1, "x/zero_s 0 0 0 1 1",
     "x/zero_s [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1", false},
    {"x/nan_t", kFloor, {1, 0, 0}, 0, {kNan, 0, 0}, kNan, 0, 1, "x/nan_t 0 0 0 1 1",
     "x/nan_t [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1", false},
};

// Puts every case into the world model of a single level, so one run of the program per dialect
// covers the whole table. The brushes are added in table order, and the test relies on that when
// it pairs side line k with row k.
TestLevel TextureCaseLevel() {
  TestLevel level;
  std::vector<uint16_t> world;
  for (size_t k = 0; k < std::size(kTextureCases); ++k) {
    const TextureCase& test = kTextureCases[k];
    // Row 0 adds its record as well, though its side does not point at it. That record has index
    // 0, the one a side with -1 reads, so the row's own name and offsets 4 and 8 are still what
    // its line must show.
    int texinfo = level.AddTexInfo(test.name, test.s_axis, test.s_offset, test.t_axis, test.t_offset, test.flags);
    int plane = level.AddPlane(test.normal, 64);
    LevelBrushSide side = {static_cast<uint16_t>(plane), static_cast<int16_t>(k == 0 ? -1 : texinfo)};
    world.push_back(static_cast<uint16_t>(level.AddBrush({side}, test.contents)));
  }
  level.AddModel(world);
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  return level;
}

// The side lines' texture parts, in map order: what follows the third ") ".
std::vector<std::string> TextureParts(const std::string& map) {
  std::vector<std::string> parts;
  size_t at = 0;
  // The first "( " on a side line opens its first point. Moving on to the line's end afterwards
  // keeps the second and third points from being counted as further sides.
  while ((at = map.find("( ", at)) != std::string::npos) {
    size_t line_end = map.find('\n', at);
    size_t texture = at;
    // Each pass finds the end of one point and steps over its two characters, so the next search
    // starts in the following point. After the third pass the position is the first letter of the
    // texture name.
    for (int p = 0; p < 3; ++p) texture = map.find(") ", texture) + 2;
    parts.push_back(map.substr(texture, line_end - texture));
    at = line_end;
  }
  return parts;
}

// The map stays empty when the program fails, so a test must look at the exit status before it
// judges the map.
struct DialectRun {
  ProgramRun run;
  std::string map;
};

// The map file is named after the format, so runs of several dialects can share one scratch
// directory without overwriting each other's output.
DialectRun RunInFormat(const std::string& level_path, const std::string& format, const ScratchDir& scratch) {
  std::string map_path = scratch.Path(format + ".map");
  DialectRun result{RunProgram(KorvexProgram(), {"--format", format, level_path, map_path}), ""};
  if (result.run.exit_status == 0) result.map = ReadTextModeFile(map_path);
  return result;
}

TEST(KorvexDialects, TextureFieldsOfEachProjection) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("level.bsp");
  WriteFileBytes(level_path, BuildLevelFile(TextureCaseLevel()));
  int not_held = 0;
  // Six rows of the table are not held, so the standard run must warn about exactly 6 sides.
  // Counting them here keeps the warning in step with the table when rows are added.
  for (const TextureCase& test : kTextureCases) not_held += !test.held;
  for (const MapDialect* dialect : MapDialects()) {
    SCOPED_TRACE(dialect->name);
    DialectRun run = RunInFormat(level_path, dialect->name, scratch);
    ASSERT_EQ(run.run.exit_status, 0) << run.run.output;
    CheckMapAgainstLevel(level_path, run.map, *dialect, run.run.output);
    // Classic has no column in the table; the comparison with the level just above is its whole
    // check here.
    if (!dialect->for_compilers) continue;
    std::vector<std::string> parts = TextureParts(run.map);
    // Must stop the test on a mismatch, since the loop below indexes the parts by table row.
    ASSERT_EQ(parts.size(), std::size(kTextureCases));
    for (size_t k = 0; k < std::size(kTextureCases); ++k) {
      const char* expected = ExpectedTexturePart(kTextureCases[k], dialect->name);
      ASSERT_NE(expected, nullptr) << "no texture parts written out for this dialect";
      EXPECT_EQ(parts[k], expected) << kTextureCases[k].name;
    }
    // The newline in front of the expected text makes sure the warning starts a line of its own
    // and does not follow on from progress text.
    if (FormOfDialect(dialect->name) == MapForm::kStandard) {
      EXPECT_NE(run.run.output.find("\nWarning: the " + std::string(dialect->name) +
                                    " format cannot hold the texture projection of " + std::to_string(not_held) +
                                    " sides; --format valve220 can\n"),
                std::string::npos)
          << run.run.output;
    } else {
      EXPECT_EQ(run.run.output.find("Warning"), std::string::npos);
    }
  }
}

// The map reader, which the tests hold every map against, reads each listed
// dialect in a form of its own table, and the dialect's description says
// what that form is: classic alone is not for compilers, and only valve220
// holds every projection.
TEST(KorvexDialects, TheMapReaderKnowsEveryListedDialect) {
  for (const MapDialect* dialect : MapDialects()) {
    SCOPED_TRACE(dialect->name);
    // The starting value is there because the assignment happens inside the macro. If the lookup
    // throws, the test ends at that line and the value is not compared.
    MapForm form = MapForm::kClassic;
    ASSERT_NO_THROW(form = FormOfDialect(dialect->name));
    EXPECT_EQ(dialect->for_compilers, form != MapForm::kClassic);
    EXPECT_EQ(dialect->holds_every_projection, form == MapForm::kValve220);
  }
  // Shows that an unknown name is refused and not read as some default form, without which the
  // lookups above would prove little.
  EXPECT_THROW(FormOfDialect("bogus"), std::invalid_argument);
}

// A world that was built from a valve220 map, a rotating door and a door
// moved by their origins, and an area portal.
TestLevel MovedBrushesLevel() {
  // The brushes are pairs of plane and projection index. The portal brush sits in the world model
  // but carries the 0x8000 contents bit, and it must come out inside the func_areaportal entity.
  // It joins the wall plane x = 32 to the floor projection, which standard cannot hold.
  TestLevel level;
  level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
  level.AddTexInfo("e1u1/door", {0, 1, 0}, 8, {0, 0, -1}, 4);
  level.AddPlane({0, 0, 1}, 16);
  level.AddPlane({1, 0, 0}, 32);
  uint16_t floor = static_cast<uint16_t>(level.AddBrush({{0, 0}}));
  uint16_t portal = static_cast<uint16_t>(level.AddBrush({{1, 0}}, 0x8000 | 1));
  uint16_t rotating = static_cast<uint16_t>(level.AddBrush({{1, 1}}));
  uint16_t door = static_cast<uint16_t>(level.AddBrush({{0, 0}}));
  level.AddModel({floor, portal});
  level.AddModel({rotating});
  level.AddModel({door});
  // The expected maps show what becomes of these pairs: "model", "origin" and the portal's "style"
  // are gone, the rest come out in reverse order, and "mapversion" appears in valve220 but not in
  // standard.
  level.entities =
      "{\n\"message\" \"dialects\"\n\"mapversion\" \"220\"\n\"classname\" \"worldspawn\"\n}\n"
      "{\n\"origin\" \"8 16 24\"\n\"model\" \"*1\"\n\"classname\" \"func_door_rotating\"\n}\n"
      "{\n\"origin\" \"4 -8 2\"\n\"model\" \"*2\"\n\"classname\" \"func_door\"\n}\n"
      "{\n\"style\" \"1\"\n\"classname\" \"func_areaportal\"\n}\n";
  return level;
}

// The carriage returns are part of the comparison. The world holds two brushes, yet one percentage
// stands before the final 100, so the portal brush adds no line of its own; the last two counts
// are for the two door models.
constexpr char kProgress[] =
    "--- LoadBSPFile ---\n--- SetBrushModel ---\n--- WriteMap ---\nmodel 0:  0.000%\rmodel 0: 100.000%\n"
    "model 1/2\rmodel 2/2\r";

TEST(KorvexDialects, WholeMapsOfMovedBrushesOriginBrushesAndAnAreaPortal) {
  // One case for every dialect written for compilers.
  struct FormatCase {
    const char* format;
    const char* expected_map;
    const char* expected_output;  // after the progress
  };
  // The numbers follow from the origins. The rotating door at 8 16 24 moves its plane from x = 32
  // to 40, and its offsets lose the dot product of axis and origin: 8 - 16 = -8 and 4 + 24 = 28.
  // Its origin brush reaches 16 units each way, so x runs from -8 to 24. The plain door at 4 -8 2
  // moves from z = 16 to 18, with offsets -4 and -8, and gets no origin brush.
  const FormatCase cases[] = {
      {"standard",
       "{\n\"classname\" \"worldspawn\"\n\"message\" \"dialects\"\n{\n"
       "( 8192 8192 16 ) ( 8192 -8192 16 ) ( -8192 -8192 16 ) e1u1/floor 0 0 0 1 1\n}\n}\n"
       // The door's texture stays where it was: its offsets move with it.
       "{\n\"classname\" \"func_door_rotating\"\n{\n"
       "( 40 -8192 8192 ) ( 40 8192 8192 ) ( 40 8192 -8192 ) e1u1/door -8 28 0 1 1\n}\n{\n"
       "( 24 -8192 8192 ) ( 24 8192 8192 ) ( 24 8192 -8192 ) e1u1/origin 0 0 0 1 1 16777216 0 0\n"
       "( -8 8192 8192 ) ( -8 -8192 8192 ) ( -8 -8192 -8192 ) e1u1/origin 0 0 0 1 1 16777216 0 0\n"
       "( 8192 32 8192 ) ( -8192 32 8192 ) ( -8192 32 -8192 ) e1u1/origin 0 0 0 1 1 16777216 0 0\n"
       "( -8192 0 8192 ) ( 8192 0 8192 ) ( 8192 0 -8192 ) e1u1/origin 0 0 0 1 1 16777216 0 0\n"
       "( 8192 8192 40 ) ( 8192 -8192 40 ) ( -8192 -8192 40 ) e1u1/origin 0 0 0 1 1 16777216 0 0\n"
       "( 8192 -8192 8 ) ( 8192 8192 8 ) ( -8192 8192 8 ) e1u1/origin 0 0 0 1 1 16777216 0 0\n}\n}\n"
       "{\n\"classname\" \"func_door\"\n{\n"
       "( 8192 8192 18 ) ( 8192 -8192 18 ) ( -8192 -8192 18 ) e1u1/floor -4 -8 0 1 1\n}\n}\n"
       // A floor projection on a wall: the one side standard cannot hold.
       "{\n\"classname\" \"func_areaportal\"\n{\n"
       "( 32 -8192 8192 ) ( 32 8192 8192 ) ( 32 8192 -8192 ) e1u1/floor 0 0 0 1 1\n}\n}\n",
       "Warning: the standard format cannot hold the texture projection of 1 sides; --format valve220 can\n\n"},
      {"valve220",
       "{\n\"mapversion\" \"220\"\n\"classname\" \"worldspawn\"\n\"message\" \"dialects\"\n{\n"
       "( 8192 8192 16 ) ( 8192 -8192 16 ) ( -8192 -8192 16 ) e1u1/floor [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n}\n}\n"
       "{\n\"classname\" \"func_door_rotating\"\n{\n"
       "( 40 -8192 8192 ) ( 40 8192 8192 ) ( 40 8192 -8192 ) e1u1/door [ 0 1 0 -8 ] [ 0 0 -1 28 ] 0 1 1\n}\n{\n"
       "( 24 -8192 8192 ) ( 24 8192 8192 ) ( 24 8192 -8192 ) e1u1/origin [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1 16777216 0 0\n"
       "( -8 8192 8192 ) ( -8 -8192 8192 ) ( -8 -8192 -8192 ) e1u1/origin [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1 16777216 0 0\n"
       "( 8192 32 8192 ) ( -8192 32 8192 ) ( -8192 32 -8192 ) e1u1/origin [ 1 0 0 0 ] [ 0 0 -1 0 ] 0 1 1 16777216 0 0\n"
       "( -8192 0 8192 ) ( 8192 0 8192 ) ( 8192 0 -8192 ) e1u1/origin [ 1 0 0 0 ] [ 0 0 -1 0 ] 0 1 1 16777216 0 0\n"
       "( 8192 8192 40 ) ( 8192 -8192 40 ) ( -8192 -8192 40 ) e1u1/origin [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1 16777216 0 0\n"
       "( 8192 -8192 8 ) ( 8192 8192 8 ) ( -8192 8192 8 ) e1u1/origin [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1 16777216 0 0\n"
       "}\n}\n"
       "{\n\"classname\" \"func_door\"\n{\n"
       "( 8192 8192 18 ) ( 8192 -8192 18 ) ( -8192 -8192 18 ) e1u1/floor [ 1 0 0 -4 ] [ 0 -1 0 -8 ] 0 1 1\n}\n}\n"
       "{\n\"classname\" \"func_areaportal\"\n{\n"
       "( 32 -8192 8192 ) ( 32 8192 8192 ) ( 32 8192 -8192 ) e1u1/floor [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n}\n}\n",
       "\n"},
  };
  ScratchDir scratch;
  std::string level_path = scratch.Path("level.bsp");
  WriteFileBytes(level_path, BuildLevelFile(MovedBrushesLevel()));
  std::set<std::string> cased;
  for (const FormatCase& test : cases) {
    SCOPED_TRACE(test.format);
    const MapDialect* dialect = MapDialectNamed(test.format);
    ASSERT_NE(dialect, nullptr);
    cased.insert(test.format);
    DialectRun run = RunInFormat(level_path, test.format, scratch);
    EXPECT_EQ(run.run.exit_status, 0);
    EXPECT_EQ(run.run.output, std::string(kKorvexBanner) + kProgress + test.expected_output);
    EXPECT_EQ(run.map, test.expected_map);
    CheckMapAgainstLevel(level_path, run.map, *dialect, run.run.output);
  }
  // Compares the cases with the program's own list, so a dialect for compilers added there fails
  // this test until a whole map is written out for it above.
  for (const MapDialect* dialect : MapDialects()) {
    if (dialect->for_compilers) {
      EXPECT_EQ(cased.count(dialect->name), 1u) << "no whole map for " << dialect->name;
    }
  }
}

// Planes and projections no compiler writes: the map still reads back, with
// no number that is not finite, and standard counts every such side.
TEST(KorvexDialects, BrokenPlanesAndProjectionsGiveFiniteNumbers) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kLargest = std::numeric_limits<float>::max();
  TestLevel level;
  // These get the indexes 0, 1 and 2, which the sides below refer to by number. 1e-45f rounds to
  // the smallest float above zero, so a scale of one over it lies far outside the range of float,
  // though not of double.
  level.AddTexInfo("b/unbounded", {kInfinity, 0, 0}, kNan, {0, -kInfinity, 0}, kInfinity);
  level.AddTexInfo("b/huge", {kLargest, 0, 0}, kLargest, {0, -kLargest, 0}, -kLargest);
  level.AddTexInfo("b/tiny", {1e-45f, 0, 0}, 0, {0, -1e-45f, 0}, 0);
  const LevelPlane broken[] = {{{0, 0, 0}, 64, 0},          {{kInfinity, 0, 0}, 64, 0}, {{0, 0, 1}, kInfinity, 0},
                               {{0, 0, 1}, kLargest, 0},     {{0, 0, 1}, kNan, 0},       {{0, 1e-40f, 0}, 8, 0},
                               {{0.6f, 0.8f, 0}, -kLargest, 0}};
  std::vector<LevelBrushSide> sides;
  for (size_t p = 0; p < std::size(broken); ++p) {
    int plane = level.AddPlane(broken[p].normal, broken[p].distance);
    // The remainder hands out the three projections in turn: sides 0, 3 and 6 get b/unbounded and
    // sides 2 and 5 get b/tiny. The count of 4 in the warning below depends on this, so adding or
    // reordering planes changes it.
    sides.push_back({static_cast<uint16_t>(plane), static_cast<int16_t>(p % 3)});
  }
  uint16_t world_brush = static_cast<uint16_t>(level.AddBrush(sides));
  uint16_t moved = static_cast<uint16_t>(level.AddBrush({{0, 1}, {1, 1}, {3, 2}}));
  level.AddModel({world_brush});
  level.AddModel({moved});
  // The origin fits in a float, whose largest value is about 3.4e38, but the products made with it
  // do not: the b/huge axis times 3e38 is about 1e77. That tests the moved offsets as well as the
  // stored ones.
  level.entities =
      "{\n\"classname\" \"worldspawn\"\n}\n"
      "{\n\"classname\" \"func_door_rotating\"\n\"model\" \"*1\"\n\"origin\" \"3e38 -3e38 1e30\"\n}\n";
  ScratchDir scratch;
  std::string level_path = scratch.Path("level.bsp");
  WriteFileBytes(level_path, BuildLevelFile(level));
  for (const MapDialect* dialect : MapDialects()) {
    // Classic is left out because it can refuse such planes: the processors test expects a NaN
    // normal to end a classic run with an error.
    if (!dialect->for_compilers) continue;
    SCOPED_TRACE(dialect->name);
    MapForm form = FormOfDialect(dialect->name);
    DialectRun run = RunInFormat(level_path, dialect->name, scratch);
    ASSERT_EQ(run.run.exit_status, 0) << run.run.output;
    // Searches the whole map text, names and keys included, so no texture name or entity value in
    // this level may contain "inf" or "nan".
    EXPECT_EQ(run.map.find("inf"), std::string::npos);
    EXPECT_EQ(run.map.find("nan"), std::string::npos);
    std::vector<ReadEntity> map;
    EXPECT_NO_THROW(map = ReadMap(run.map, form));
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].brushes.size(), 1u);
    EXPECT_EQ(map[1].brushes.size(), 2u);  // the brush and its origin brush
    // The three sides with unbounded rows, and the tiny floor projection on
    // the plane facing y, whose t row has nothing in that plane. Huge and
    // tiny rows of their own plane are held: their scales are finite.
    if (form == MapForm::kStandard) {
      EXPECT_NE(run.run.output.find("Warning: the " + std::string(dialect->name) +
                                    " format cannot hold the texture projection of 4 sides"),
                std::string::npos)
          << run.run.output;
    }
  }
}

TEST(KorvexDialects, TheFormatOptionComesBeforeTheFileNames) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("level.bsp");
  WriteFileBytes(level_path, BuildLevelFile(MovedBrushesLevel()));
  std::string map_path = scratch.Path("out.map");
  struct OptionCase {
    std::vector<std::string> arguments;
    int exit_status;
    std::string output;  // after the banner
  };
  // Builds the whole error text, with the list of formats and the syntax. The suggestion is
  // expected for "standart", one letter off a real name, and not for "bogus" or the empty name.
  auto unknown = [](const std::string& name) {
    return "korvex: unknown map format \"" + name + "\"; the formats are classic, standard and valve220" +
           (name == "standart" ? "; did you mean standard?" : "") + " (see korvex --help)\n\n" + kKorvexSyntax;
  };
  // An empty value after the equals sign counts as an unknown name, while --format as the last
  // argument lacks a value; the two give different errors. In the case with one file name,
  // "standard" is used up as the option's value, so the program counts 1 name, not 2.
  const OptionCase cases[] = {
      {{"--format", "bogus", level_path, map_path}, 2, unknown("bogus")},
      {{"--format=", level_path, map_path}, 2, unknown("")},
      {{"--format=standart", level_path, map_path}, 2, unknown("standart")},
      // Without both file names after it, the usage error as for any command line.
      {{"--format", "standard", level_path}, 2,
       std::string("korvex: expected an input and an output name, got 1 (see korvex --help)\n\n") + kKorvexSyntax},
      {{"--format"}, 2, std::string("korvex: option --format needs a value (NAME) (see korvex --help)\n\n") + kKorvexSyntax},
      // Only before the names.
      {{level_path, map_path, "--format=standard"}, 2,
       std::string("korvex: options come before the file names: --format=standard (see korvex --help)\n\n") +
           kKorvexSyntax},
  };
  for (const OptionCase& test : cases) {
    SCOPED_TRACE(test.arguments[0] + " ... (" + std::to_string(test.arguments.size()) + " arguments)");
    ProgramRun run = RunProgram(KorvexProgram(), test.arguments);
    EXPECT_EQ(run.exit_status, test.exit_status);
    EXPECT_EQ(run.output, kKorvexBanner + test.output);
    // The level must still be alone in the directory, which shows that the arguments are refused
    // before any output is created, even where both file names were given.
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"level.bsp"});
  }
}

// A format's name is read in any case, and the same name given twice in two
// cases is one choice.
TEST(KorvexDialects, FormatNamesInAnyCase) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("level.bsp");
  WriteFileBytes(level_path, BuildLevelFile(MovedBrushesLevel()));
  // The map made with the lower-case name is the reference for all the spellings, so the test
  // cannot go on without it.
  ASSERT_EQ(RunProgram(KorvexProgram(), {"-q", "--format", "valve220", level_path, scratch.Path("lower.map")}).exit_status,
            0);
  const std::vector<std::vector<std::string>> spellings = {
      {"--format=Valve220"}, {"--format", "VALVE220"}, {"--format=valve220", "--format", "Valve220"}};
  for (const std::vector<std::string>& spelling : spellings) {
    SCOPED_TRACE(spelling.back());
    std::vector<std::string> arguments = {"-q"};
    // The spelling goes in before the two paths because options are refused after the file names.
    // The third spelling passes the option twice, in both of its forms, and must be accepted as
    // one choice.
    arguments.insert(arguments.end(), spelling.begin(), spelling.end());
    arguments.insert(arguments.end(), {level_path, scratch.Path("cased.map")});
    ProgramRun run = RunProgram(KorvexProgram(), arguments);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(scratch.Path("cased.map")), ReadFileBytes(scratch.Path("lower.map")));
  }
}

}  // namespace
