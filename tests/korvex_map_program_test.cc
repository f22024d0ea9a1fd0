// korvex writing whole maps from small built levels: the entire map file and
// standard output are compared with text written out here.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace {

// Builds small levels in memory, encodes each as a level file in a scratch folder, runs korvex on
// it as a separate program and compares exit status, printed text and map with literals. Runs that
// should succeed mostly go through ExpectMaps, which starts each case from FloorLevel and calls
// RunKorvex to run the program and strip the banner. Tests of failures check for status 1 and look
// at what became of the output file; those that need an earlier map or a special output path call
// RunProgram themselves. The expected texts rest on FloorLevel's numbering of planes and texture
// records, so its order of additions must not change.
constexpr char kPhases[] = "--- LoadBSPFile ---\n--- SetBrushModel ---\n";

// Contents that leave no trace on a side line. A portal brush with PORTAL_CONTENTS_BIT | kSolid
// gets plain side lines below, while PORTAL_CONTENTS_BIT | 2 ends each line with "2 0 0" and the
// bit alone with "0 0 0".
constexpr int32_t kSolid = 1;

// Side lines of the planes the levels below use, with the floor projection
// (s along +x, t along -y).
constexpr char kUp16[] = "(8192 8192 16) (8192 -8192 16) (-8192 -8192 16) e1u1/floor 0 0 0 1 1\n";
// The order of the three points carries the facing, not just the position: all have x = 32, and
// swapping the y signs would describe the same plane facing west, as the x = -8 lines further down
// do.
constexpr char kEast32[] = "(32 -8192 8192) (32 8192 8192) (32 8192 -8192) e1u1/floor 0 0 -90 1 1\n";

// A level with the floor projection as record 0 and two planes: 0 is z = 16
// facing up, 1 is x = 32 facing east.
TestLevel FloorLevel() {
  TestLevel level;
  level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
  // Cases name these planes by literal index, so a plane that a case adds itself becomes number 2.
  // The bad reference test also counts on exactly two planes and one texture record.
  level.AddPlane({0, 0, 1}, 16);
  level.AddPlane({1, 0, 0}, 32);
  return level;
}

// A texinfo of -1 means the side has no texture record. It is a valid reference and the side still
// gets a full line in the map, unlike -2, which stops the run. The cast holds plane numbers up to
// 65535, the highest one used here.
LevelBrushSide Side(int plane, int16_t texinfo = 0) { return {static_cast<uint16_t>(plane), texinfo}; }

// An empty map text can mean an empty file or no file at all; map_written tells the two apart,
// which matters for runs that stop early.
struct MapRun {
  int exit_status;
  std::string output;  // standard output after the banner
  std::string map;
  bool map_written;
};

// The scratch folder goes away when this function returns, so everything a test needs from the map
// is copied into the result first. A level that makes korvex fail is fine here: the exit status is
// handed back unchecked.
MapRun RunKorvex(const TestLevel& level) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("level.bsp"), BuildLevelFile(level));
  ProgramRun run = RunProgram(KorvexProgram(), {scratch.Path("level.bsp"), scratch.Path("out.map")});
  // Asked before reading, since a stopped run may leave no map to read.
  bool written = std::filesystem::exists(scratch.Path("out.map"));
  MapRun result{run.exit_status, run.output, written ? ReadTextModeFile(scratch.Path("out.map")) : "", written};
  // sizeof counts the terminating zero, hence the minus one. This is EXPECT and not ASSERT because
  // a fatal assertion can only be used in a function that returns void. Output shorter than the
  // banner fails here without throwing, as substr and erase both clamp their length.
  EXPECT_EQ(result.output.substr(0, sizeof kKorvexBanner - 1), kKorvexBanner);
  result.output.erase(0, sizeof kKorvexBanner - 1);
  return result;
}

// The build step receives a level that already holds planes 0 and 1 and texture record 0, but no
// brushes, models or entities.
struct MapCase {
  const char* name;
  std::function<void(TestLevel&)> build;  // adds to FloorLevel()
  std::string expected_map;
  std::string expected_output;  // after the phase lines
};

// Suits only levels that korvex accepts, since every case must exit with 0. The trace adds the
// case name to each failure message, and a failed case does not keep the later ones from running.
void ExpectMaps(const std::vector<MapCase>& cases) {
  for (const MapCase& test : cases) {
    SCOPED_TRACE(test.name);
    // A fresh level for each case, so brushes and entities from one case cannot shift the indices
    // of the next.
    TestLevel level = FloorLevel();
    test.build(level);
    MapRun run = RunKorvex(level);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, kPhases + test.expected_output);
    EXPECT_EQ(run.map, test.expected_map);
  }
}

// Key and value pairs come out in the reverse of their order in the level, which is why the
// expected entities read backwards. Progress is printed before each world brush as its index over
// the count, so two brushes give 0 and 50 percent, then the closing 100; a world without brushes
// gives only the 100.
TEST(KorvexMap, WritesTheWorldAndEntitiesWithAndWithoutBrushModels) {
  ExpectMaps({
      {"the world alone; its model, origin and classname decide nothing",
       [](TestLevel& level) {
         level.AddBrush({Side(0)});
         level.AddBrush({Side(1), Side(0, -1)});
         level.AddModel({0, 1});
         // Entity 0 is the world whatever it calls itself. Its planes are not moved by 8 8 8, and
         // "style" survives, although real portal entities lose that pair.
         level.entities =
             "{\n\"classname\" \"func_areaportal\"\n\"model\" \"*1\"\n\"origin\" \"8 8 8\"\n\"style\" \"3\"\n}\n";
       },
       std::string("{\n\"style\" \"3\"\n\"classname\" \"func_areaportal\"\n{\n") + kUp16 + "}\n{\n" + kEast32 +
           kUp16 + "}\n}\n",
       "--- WriteMap ---\nmodel 0:  0.000%\rmodel 0: 50.000%\rmodel 0: 100.000%\n\n"},
      {"a level without models: every brush stays with the world",
       [](TestLevel& level) {
         level.AddBrush({Side(0)});
         level.AddBrush({Side(1), Side(0)});
         level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
       },
       std::string("{\n\"classname\" \"worldspawn\"\n{\n") + kUp16 + "}\n{\n" + kEast32 + kUp16 + "}\n}\n",
       "--- WriteMap ---\nmodel 0:  0.000%\rmodel 0: 50.000%\rmodel 0: 100.000%\n\n"},
      {"a brush model displaced by its origin, without its model and origin pairs",
       [](TestLevel& level) {
         level.AddBrush({Side(0)});
         level.AddBrush({Side(1), Side(0)});
         level.AddModel({0});
         level.AddModel({1});
         // Plane distances grow by the origin along the normal: x = 32 becomes 32 + 8 = 40 and z =
         // 16 becomes 16 + 24 = 40, while the y part of 16 touches neither. "Origin" and "models"
         // stay because the keys must match exactly, case included. In "model 1/1" the second
         // number is the highest model index.
         level.entities =
             "{\n\"classname\" \"worldspawn\"\n}\n"
             "{\n\"classname\" \"func_wall\"\n\"model\" \"*1\"\n\"origin\" \"8 16 24\"\n\"spawnflags\" \"1\"\n"
             "\"Origin\" \"1 1 1\"\n\"models\" \"2\"\n}\n";
       },
       std::string("{\n\"classname\" \"worldspawn\"\n{\n") + kUp16 +
           "}\n}\n{\n\"models\" \"2\"\n\"Origin\" \"1 1 1\"\n\"spawnflags\" \"1\"\n\"classname\" \"func_wall\"\n{\n"
           "(40 -8192 8192) (40 8192 8192) (40 8192 -8192) e1u1/floor 0 0 -90 1 1\n"
           "(8192 8192 40) (8192 -8192 40) (-8192 -8192 40) e1u1/floor 0 0 0 1 1\n}\n}\n",
       "--- WriteMap ---\nmodel 0:  0.000%\rmodel 0: 100.000%\nmodel 1/1\r\n"},
      {"a model path keeps every pair and gets no brushes; a missing model gets none",
       [](TestLevel& level) {
         level.AddBrush({Side(0)});
         level.AddModel({0});
         // Only a value starting with "*" counts as a brush model. So "*7" loses its pairs and,
         // being a rotating door, still gets an origin brush although model 7 does not exist,
         // while "doors/wheel" on a rotating entity gets none. "model 7/0" shows 0 as the highest
         // model index.
         level.entities =
             "{\n\"classname\" \"worldspawn\"\n}\n"
             "{\n\"classname\" \"misc_model\"\n\"model\" \"models/box.md2\"\n\"origin\" \"1 2 3\"\n}\n"
             "{\n\"classname\" \"func_door_rotating\"\n\"model\" \"*7\"\n\"origin\" \"0 0 0\"\n}\n"
             "{\n\"classname\" \"func_rotating\"\n\"model\" \"doors/wheel\"\n}\n";
       },
       std::string("{\n\"classname\" \"worldspawn\"\n{\n") + kUp16 +
           "}\n}\n{\n\"origin\" \"1 2 3\"\n\"model\" \"models/box.md2\"\n\"classname\" \"misc_model\"\n}\n"
           "{\n\"classname\" \"func_door_rotating\"\n{\n"
           "(16 -8192 8192) (16 8192 8192) (16 8192 -8192) e1u1/origin 0 0 0 1 1\n"
           "(-16 8192 8192) (-16 -8192 8192) (-16 -8192 -8192) e1u1/origin 0 0 0 1 1\n"
           "(8192 16 8192) (-8192 16 8192) (-8192 16 -8192) e1u1/origin 0 0 0 1 1\n"
           "(-8192 -16 8192) (8192 -16 8192) (8192 -16 -8192) e1u1/origin 0 0 0 1 1\n"
           "(8192 8192 16) (8192 -8192 16) (-8192 -8192 16) e1u1/origin 0 0 0 1 1\n"
           "(8192 -8192 -16) (8192 8192 -16) (-8192 8192 -16) e1u1/origin 0 0 0 1 1\n}\n}\n"
           "{\n\"model\" \"doors/wheel\"\n\"classname\" \"func_rotating\"\n}\n",
       "--- WriteMap ---\nmodel 0:  0.000%\rmodel 0: 100.000%\nmodel 7/0\r\n"},
      {"\"*0\" and \"*\" name the world's model, whose brushes stay with the world",
       [](TestLevel& level) {
         level.AddBrush({Side(0)});
         level.AddBrush({Side(1)});
         level.AddModel({0, 1});
         // A bare "*" reads as number 0. The last entity has no other pair, so it is written as an
         // empty block and not dropped.
         level.entities =
             "{\n\"classname\" \"worldspawn\"\n}\n"
             "{\n\"classname\" \"func_group\"\n\"model\" \"*0\"\n}\n"
             "{\n\"model\" \"*\"\n}\n";
       },
       std::string("{\n\"classname\" \"worldspawn\"\n{\n") + kUp16 + "}\n{\n" + kEast32 +
           "}\n}\n{\n\"classname\" \"func_group\"\n}\n{\n}\n",
       "--- WriteMap ---\n"
       "model 0:  0.000%\rmodel 0: 50.000%\rmodel 0: 100.000%\n"
       "Warning: entity 1 claims model *0 of entity 0; its brushes are written once\n"
       "Warning: entity 2 claims model * of entity 0; its brushes are written once\n\n"},
      {"a brush model named twice is written in the first entity that names it",
       [](TestLevel& level) {
         level.AddBrush({Side(0)});
         level.AddModel({});
         level.AddModel({0});
         // "*01" and "*1" are the same model, because the number is compared and not the text; the
         // warning repeats the spelling of the entity. Losing the brushes does not cost the door
         // its origin brush: with origin z = 8 its faces lie at 8 + 16 = 24 and 8 - 16 = -8.
         level.entities =
             "{\n\"classname\" \"worldspawn\"\n}\n"
             "{\n\"classname\" \"func_wall\"\n\"model\" \"*1\"\n}\n"
             "{\n\"classname\" \"func_door_rotating\"\n\"model\" \"*01\"\n\"origin\" \"0 0 8\"\n}\n";
       },
       std::string("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_wall\"\n{\n") + kUp16 +
           "}\n}\n{\n\"classname\" \"func_door_rotating\"\n{\n"
           "(16 -8192 8192) (16 8192 8192) (16 8192 -8192) e1u1/origin 0 0 0 1 1\n"
           "(-16 8192 8192) (-16 -8192 8192) (-16 -8192 -8192) e1u1/origin 0 0 0 1 1\n"
           "(8192 16 8192) (-8192 16 8192) (-8192 16 -8192) e1u1/origin 0 0 0 1 1\n"
           "(-8192 -16 8192) (8192 -16 8192) (8192 -16 -8192) e1u1/origin 0 0 0 1 1\n"
           "(8192 8192 24) (8192 -8192 24) (-8192 -8192 24) e1u1/origin 0 0 0 1 1\n"
           "(8192 -8192 -8) (8192 8192 -8) (-8192 8192 -8) e1u1/origin 0 0 0 1 1\n}\n}\n",
       "--- WriteMap ---\nmodel 0: 100.000%\nmodel 1/1\r"
       "Warning: entity 2 claims model *01 of entity 1; its brushes are written once\n\n"},
      {"a rotating entity gets an origin brush around its origin",
       [](TestLevel& level) {
         level.AddBrush({Side(0)});
         level.AddModel({});
         level.AddModel({0});
         // The origin brush reaches 16 units each way: x from -15.5 to 16.5, y from -46 to -14, z
         // from -16 to 16. The door's own brush stays at z = 16, since its only plane faces up and
         // the origin has no height.
         level.entities =
             "{\n\"classname\" \"worldspawn\"\n}\n"
             "{\n\"classname\" \"func_door_rotating\"\n\"model\" \"*1\"\n\"origin\" \"0.5 -30 0\"\n}\n";
       },
       "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_door_rotating\"\n{\n" + std::string(kUp16) +
           "}\n{\n"
           "(16.5 -8192 8192) (16.5 8192 8192) (16.5 8192 -8192) e1u1/origin 0 0 0 1 1\n"
           "(-15.5 8192 8192) (-15.5 -8192 8192) (-15.5 -8192 -8192) e1u1/origin 0 0 0 1 1\n"
           "(8192 -14 8192) (-8192 -14 8192) (-8192 -14 -8192) e1u1/origin 0 0 0 1 1\n"
           "(-8192 -46 8192) (8192 -46 8192) (8192 -46 -8192) e1u1/origin 0 0 0 1 1\n"
           "(8192 8192 16) (8192 -8192 16) (-8192 -8192 16) e1u1/origin 0 0 0 1 1\n"
           "(8192 -8192 -16) (8192 8192 -16) (-8192 8192 -16) e1u1/origin 0 0 0 1 1\n}\n}\n",
       "--- WriteMap ---\nmodel 0: 100.000%\nmodel 1/1\r\n"},
      {"brushes without sides are written as empty blocks",
       [](TestLevel& level) {
         level.AddBrush({});
         level.AddBrush({Side(0)});
         // A first side of 9999 with a count of -3: a count below one means no sides, so the first
         // side is not checked and the run goes on. The brush still counts in the progress, which
         // moves in thirds.
         level.brushes.push_back({9999, -3, kSolid});
         level.AddModel({0, 1, 2});
         level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
       },
       std::string("{\n\"classname\" \"worldspawn\"\n{\n}\n{\n") + kUp16 + "}\n{\n}\n}\n",
       "--- WriteMap ---\nmodel 0:  0.000%\rmodel 0: 33.333%\rmodel 0: 66.667%\rmodel 0: 100.000%\n\n"},
      {"an empty entity table gives an empty map",
       [](TestLevel& level) {
         // Without an entity 0 there is no block to hold the world's brushes, so neither the brush
         // nor a progress line appears.
         level.AddBrush({Side(0)});
         level.AddModel({0});
       },
       "", "--- WriteMap ---\n\n"},
  });
}

// Brushes with the portal bit are taken out of their models and dealt out in brush order, one to
// each func_areaportal entity. The entity's "style" is compared with its running number, starting
// at 1, and then left out of the map; a mismatch only warns and does not change which brush is
// handed over.
TEST(KorvexMap, HandsAreaPortalBrushesToPortalEntitiesInOrder) {
  ExpectMaps({
      {"two portals in order, one named out of step",
       [](TestLevel& level) {
         // Gets index 2. Facing west at distance 8 puts the plane at x = -8.
         int west = level.AddPlane({-1, 0, 0}, 8);
         level.AddBrush({Side(0)});
         level.AddBrush({Side(1)}, PORTAL_CONTENTS_BIT | 2);
         level.AddBrush({Side(0)});
         level.AddBrush({Side(west)}, PORTAL_CONTENTS_BIT);
         level.AddModel({0, 1, 2, 3});
         // The first portal takes brush 1 and the second takes brush 3. Style 7 where 2 is due
         // gives the single warning. The progress counts only the two brushes that stay with the
         // world, so it steps by halves.
         level.entities =
             "{\n\"classname\" \"worldspawn\"\n}\n"
             "{\n\"style\" \"1\"\n\"classname\" \"func_areaportal\"\n}\n"
             "{\n\"classname\" \"func_areaportal\"\n\"style\" \"7\"\n\"target\" \"t1\"\n}\n";
       },
       std::string("{\n\"classname\" \"worldspawn\"\n{\n") + kUp16 + "}\n{\n" + kUp16 +
           "}\n}\n{\n\"classname\" \"func_areaportal\"\n{\n"
           "(32 -8192 8192) (32 8192 8192) (32 8192 -8192) e1u1/floor 0 0 -90 1 1 2 0 0\n}\n}\n"
           "{\n\"target\" \"t1\"\n\"classname\" \"func_areaportal\"\n{\n"
           "(-8 8192 8192) (-8 -8192 8192) (-8 -8192 -8192) e1u1/floor 0 0 -90 1 1 0 0 0\n}\n}\n",
       "--- WriteMap ---\nmodel 0:  0.000%\rmodel 0: 50.000%\rmodel 0: 100.000%\n"
       "Warning: areaportal style/number mismatch\n\n"},
      {"a portal brush of another model, and more portals than brushes",
       [](TestLevel& level) {
         level.AddBrush({Side(1)}, PORTAL_CONTENTS_BIT | kSolid);
         level.AddBrush({Side(0)}, PORTAL_CONTENTS_BIT | kSolid);
         level.AddModel({0});
         level.AddModel({1});
         // The plat loses its only brush to the second portal, and that brush is written at z =
         // 16, not moved by the plat's origin to 24. The third portal has no style, which counts
         // as a mismatch with 3, and finds no brush left, so it draws both warnings.
         level.entities =
             "{\n\"classname\" \"worldspawn\"\n}\n"
             "{\n\"classname\" \"func_plat\"\n\"model\" \"*1\"\n\"origin\" \"0 0 8\"\n}\n"
             "{\n\"classname\" \"func_areaportal\"\n\"style\" \"1\"\n}\n"
             "{\n\"classname\" \"func_areaportal\"\n\"style\" \"2\"\n}\n"
             "{\n\"classname\" \"func_areaportal\"\n}\n";
       },
       std::string("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_plat\"\n}\n") +
           "{\n\"classname\" \"func_areaportal\"\n{\n" + kEast32 + "}\n}\n"
           "{\n\"classname\" \"func_areaportal\"\n{\n" + kUp16 + "}\n}\n"
           "{\n\"classname\" \"func_areaportal\"\n}\n",
       "--- WriteMap ---\nmodel 0: 100.000%\n"
       "Warning: areaportal brush not in worldspawn\nmodel 1/1\r"
       "Warning: areaportal style/number mismatch\nWarning: more areaportals than areaportal brushes\n\n"},
      {"a portal brush is collected once, in the world's pass",
       [](TestLevel& level) {
         level.AddBrush({Side(0)}, PORTAL_CONTENTS_BIT);
         level.AddModel({0});
         // If the claim of "*0" collected the brush again, the second portal would receive a copy
         // instead of the warning about too many portals.
         level.entities =
             "{\n\"classname\" \"worldspawn\"\n}\n"
             "{\n\"classname\" \"func_group\"\n\"model\" \"*0\"\n}\n"
             "{\n\"classname\" \"func_areaportal\"\n\"style\" \"1\"\n}\n"
             "{\n\"classname\" \"func_areaportal\"\n\"style\" \"2\"\n}\n";
       },
       "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_group\"\n}\n"
       "{\n\"classname\" \"func_areaportal\"\n{\n"
       "(8192 8192 16) (8192 -8192 16) (-8192 -8192 16) e1u1/floor 0 0 0 1 1 0 0 0\n}\n}\n"
       "{\n\"classname\" \"func_areaportal\"\n}\n",
       "--- WriteMap ---\nmodel 0: 100.000%\n"
       "Warning: entity 1 claims model *0 of entity 0; its brushes are written once\n"
       "Warning: more areaportals than areaportal brushes\n\n"},
  });
}

// A level that names the world's model from every entity costs one pass over
// its brushes, not one per entity: the map holds each brush once.
TEST(KorvexMap, ManyClaimsOfTheWorldsModelWriteItsBrushesOnce) {
  constexpr int kClaims = 2000;
  TestLevel level = FloorLevel();
  for (int i = 0; i < 100; ++i) level.AddBrush({Side(i % 2)});
  // No model is added, so all the brushes belong to the world, and "*0" still refers to it.
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  std::string expected_map = "{\n\"classname\" \"worldspawn\"\n";
  for (int i = 0; i < 100; ++i) expected_map += std::string("{\n") + (i % 2 == 0 ? kUp16 : kEast32) + "}\n";
  expected_map += "}\n";
  std::string expected_warnings;
  for (int e = 1; e <= kClaims; ++e) {
    level.entities += "{\n\"classname\" \"func_group\"\n\"model\" \"*0\"\n}\n";
    expected_map += "{\n\"classname\" \"func_group\"\n}\n";
    expected_warnings += "Warning: entity " + std::to_string(e) + " claims model *0 of entity 0; its brushes are written once\n";
  }
  MapRun run = RunKorvex(level);
  ASSERT_EQ(run.exit_status, 0) << run.output.substr(run.output.size() > 500 ? run.output.size() - 500 : 0);
  // Compared whole, shown only at its start: the texts run to many lines.
  EXPECT_TRUE(run.map == expected_map) << run.map.substr(0, 500);
  // Guards the subtraction below: output shorter than the warnings would wrap the unsigned
  // position around and make substr throw.
  ASSERT_GT(run.output.size(), expected_warnings.size() + 2);
  // Compares only the tail, so the warnings must come last, in entity order and with nothing
  // between them, followed by one blank line.
  EXPECT_TRUE(run.output.substr(run.output.size() - expected_warnings.size() - 1) == expected_warnings + "\n")
      << run.output.substr(0, 500);
}

TEST(KorvexMap, ALevelThatFillsThePlaneTableStillGetsOriginBrushes) {
  // Starts empty because FloorLevel's two planes would push the table past 65536, the number of
  // planes a 16-bit index can name. Origin brushes need six planes of their own, and this passes
  // only if they do not have to fit in the level's table.
  TestLevel level;
  level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
  for (int i = 0; i < 65536; ++i) level.AddPlane({0, 0, 1}, static_cast<float>(i % 64));
  // The last plane in the table: 65535 % 64 = 63, hence z = 63 in the map.
  level.AddBrush({Side(65535)});
  level.AddModel({});
  level.AddModel({0});
  // Without an "origin" pair the origin brush is centred on 0 0 0.
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_rotating\"\n\"model\" \"*1\"\n}\n";
  MapRun run = RunKorvex(level);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, std::string(kPhases) + "--- WriteMap ---\nmodel 0: 100.000%\nmodel 1/1\r\n");
  EXPECT_EQ(run.map,
            "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_rotating\"\n{\n"
            "(8192 8192 63) (8192 -8192 63) (-8192 -8192 63) e1u1/floor 0 0 0 1 1\n}\n{\n"
            "(16 -8192 8192) (16 8192 8192) (16 8192 -8192) e1u1/origin 0 0 0 1 1\n"
            "(-16 8192 8192) (-16 -8192 8192) (-16 -8192 -8192) e1u1/origin 0 0 0 1 1\n"
            "(8192 16 8192) (-8192 16 8192) (-8192 16 -8192) e1u1/origin 0 0 0 1 1\n"
            "(-8192 -16 8192) (8192 -16 8192) (8192 -16 -8192) e1u1/origin 0 0 0 1 1\n"
            "(8192 8192 16) (8192 -8192 16) (-8192 -8192 16) e1u1/origin 0 0 0 1 1\n"
            "(8192 -8192 -16) (8192 8192 -16) (-8192 8192 -16) e1u1/origin 0 0 0 1 1\n}\n}\n");
}

TEST(KorvexMap, MoreThanTheAreaPortalLimitStopsTheRun) {
  TestLevel level = FloorLevel();
  std::vector<uint16_t> world;
  // One brush more than the 1024 that are allowed; each has the portal bit, so none counts as an
  // ordinary world brush.
  for (int i = 0; i < 1025; ++i) world.push_back(static_cast<uint16_t>(level.AddBrush({Side(0)}, PORTAL_CONTENTS_BIT)));
  level.AddModel(world);
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  MapRun run = RunKorvex(level);
  EXPECT_EQ(run.exit_status, 1);
  // The error follows the WriteMap heading directly: the portal brushes are collected before the
  // first progress line.
  EXPECT_EQ(run.output,
            std::string(kPhases) + "--- WriteMap ---\n" + kErrorFrame + "WriteMap: more than 1024 areaportal brushes\n");
  EXPECT_FALSE(run.map_written) << "a stopped run left a partial map";
}

struct BadReferenceCase {
  const char* name;
  // Runs after the level is complete and breaks one reference, so that nothing else in the level
  // can be the cause of the error.
  std::function<void(TestLevel&)> spoil;
  std::string message;
};

TEST(KorvexMap, BadSideReferencesStopTheRunBeforeTheMapIsOpened) {
  const BadReferenceCase cases[] = {
      {"sides past the table",
       [](TestLevel& level) {
         // The level has sides 0 to 2, with side 0 in brush 0 and sides 1 and 2 in brush 1. Four
         // sides from 1 on would end at 4. The side numbers in the messages are positions in the
         // whole table, not within the brush.
         level.brushes[1].first_side = 1;
         level.brushes[1].side_count = 4;
       },
       "CheckLevelReferences: brush 1, sides 1 to 4, but the level has 3 brush sides"},
      {"negative first side",
       [](TestLevel& level) { level.brushes[0].first_side = -2; },
       "CheckLevelReferences: brush 0, sides -2 to -2, but the level has 3 brush sides"},
      {"plane past the table",
       [](TestLevel& level) { level.brushsides[2].plane_index = 2; },
       "CheckLevelReferences: brush 1, side 2 names plane 2, but the level has 2 planes"},
      {"texinfo past the table",
       [](TestLevel& level) { level.brushsides[1].texinfo = 1; },
       "CheckLevelReferences: brush 1, side 1 names texinfo 1, but the level has 1 texinfo records"},
      {"negative texinfo other than -1",
       [](TestLevel& level) { level.brushsides[0].texinfo = -2; },
       "CheckLevelReferences: brush 0, side 0 names texinfo -2, but the level has 1 texinfo records"},
  };
  for (const BadReferenceCase& test : cases) {
    SCOPED_TRACE(test.name);
    TestLevel level = FloorLevel();
    level.AddBrush({Side(0)});
    level.AddBrush({Side(1, -1), Side(0)});
    level.AddModel({0, 1});
    level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
    test.spoil(level);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("level.bsp"), BuildLevelFile(level));
    // An earlier map stands at the output path. Finding it unchanged afterwards shows that the
    // check comes before the file is opened for writing, which would have emptied it.
    WriteFileText(scratch.Path("out.map"), "earlier map\n");
    ProgramRun run = RunProgram(KorvexProgram(), {scratch.Path("level.bsp"), scratch.Path("out.map")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, std::string(kKorvexBanner) + kPhases + kErrorFrame + test.message + "\n");
    EXPECT_EQ(ReadFileText(scratch.Path("out.map")), "earlier map\n");
  }
}

TEST(KorvexMap, AMapFileThatCannotBeOpenedOrWrittenStopsTheRun) {
  ScratchDir scratch;
  TestLevel level = FloorLevel();
  level.AddBrush({Side(0)});
  level.AddModel({0});
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  WriteFileBytes(scratch.Path("level.bsp"), BuildLevelFile(level));

  std::string unopenable = scratch.Path("no/such/folder/out.map");
  ProgramRun run = RunProgram(KorvexProgram(), {scratch.Path("level.bsp"), unopenable});
  EXPECT_EQ(run.exit_status, 1);
  // There is no WriteMap heading here, as it is printed only once the file is open. strerror
  // supplies the system's wording for a missing folder, so the test does not depend on one text.
  EXPECT_EQ(run.output, std::string(kKorvexBanner) + kPhases + kErrorFrame + "Error opening " + unopenable + ": " +
                            std::strerror(ENOENT) + "\n");

  // A device that is always full takes the map and fails on the way out.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  run = RunProgram(KorvexProgram(), {scratch.Path("level.bsp"), "/dev/full"});
  EXPECT_EQ(run.exit_status, 1);
  // All progress and the closing blank line come before the error: the failure shows only when the
  // finished map is pushed out to the device, and it must still turn into exit status 1.
  EXPECT_EQ(run.output, std::string(kKorvexBanner) + kPhases + "--- WriteMap ---\nmodel 0:  0.000%\rmodel 0: 100.000%\n\n" +
                            kErrorFrame + "File write failure\n");
}

}  // namespace
