// What a map written for compilers needs to come back as the level it came
// from: every side a face of the level is drawn on, wherever that face
// reaches and whichever way it looks; skip and hint sides after a brush's
// others, since a compiler takes a brush's contents from its first side; and
// each side's texture from its own brush side's record, never from a face,
// so that a level protected by pellix keeps only what pellix left it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "korvex/dialects/map_dialect.h"
#include "level/level_tables.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"
#include "tests/map_dialect_check.h"
#include "tests/map_reader.h"

namespace {

// Every dialect korvex writes, with how the map reader reads it.
struct Dialect {
  const char* format;
  MapForm form;
  const MapDialect* dialect;
};
std::vector<Dialect> Dialects() {
  std::vector<Dialect> dialects;
  for (const MapDialect* dialect : MapDialects()) dialects.push_back({dialect->name, FormOfDialect(dialect->name), dialect});
  return dialects;
}
Dialect DialectNamed(const char* name) {
  for (const Dialect& dialect : Dialects()) {
    if (std::string(dialect.format) == name) return dialect;
  }
  ADD_FAILURE() << "no dialect " << name;
  return Dialects().front();
}

struct MapRun {
  ProgramRun run;
  std::string text;
  std::vector<ReadEntity> entities;
};

MapRun Decompile(const ScratchDir& scratch, const std::string& level_path, const Dialect& dialect,
                 bool seal = false) {
  std::string map_path = scratch.Path(std::string(dialect.format) + (seal ? "-sealed" : "") + ".map");
  std::vector<std::string> arguments = {"--format", dialect.format};
  if (seal) arguments.push_back("--seal");
  arguments.push_back(level_path);
  arguments.push_back(map_path);
  MapRun result{RunProgram(KorvexProgram(), arguments), "", {}};
  EXPECT_EQ(result.run.exit_status, 0) << result.run.output;
  if (result.run.exit_status != 0) return result;
  result.text = ReadTextModeFile(map_path);
  result.entities = ReadMap(result.text, dialect.form);
  return result;
}

// The texture names of each brush of the world, side by side in map order.
std::vector<std::vector<std::string>> WorldTextures(const MapRun& map) {
  std::vector<std::vector<std::string>> textures;
  if (map.entities.empty()) return textures;
  for (const ReadBrush& brush : map.entities[0].brushes) {
    textures.emplace_back();
    for (const ReadSide& side : brush.sides) textures.back().push_back(side.texture);
  }
  return textures;
}

// A box's six sides (+x, -x, +y, -y, +z, -z), each with the texinfo given.
std::vector<LevelBrushSide> BoxSides(TestLevel& level, Vec3 mins, Vec3 maxs, const std::vector<int16_t>& texinfo) {
  size_t next = 0;
  return level.AddBoxSides(mins, maxs, [&] { return texinfo.at(next++); });
}

const float kHalfRoot2 = static_cast<float>(std::sqrt(0.5));

// Three 64-unit boxes stacked up, each with a seventh side: the first a
// near-twin of its +x side, whose face (merged with the faces around it)
// reaches ten units past the box; the second a bevel along its +x +y edge
// that lies on the next brush's face, which looks into the box; the third
// the same bevel with no face on it.
TestLevel DrawnSidesLevel() {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  int16_t wall = static_cast<int16_t>(level.AddTexInfo("r/wall", {0, 1, 0}, 0, {0, 0, -1}, 0));
  int16_t drawn = static_cast<int16_t>(level.AddTexInfo("r/drawn", {0, 1, 0}, 0, {0, 0, -1}, 0));
  int16_t twin = static_cast<int16_t>(level.AddTexInfo("r/twin", {0, 1, 0}, 0, {0, 0, -1}, 0));
  int16_t bevel = static_cast<int16_t>(level.AddTexInfo("r/bevel", {1, 0, 0}, 0, {0, 0, -1}, 0));
  std::vector<uint16_t> world;

  std::vector<LevelBrushSide> first = BoxSides(level, {0, 0, 0}, {64, 64, 64}, {drawn, wall, wall, wall, wall, wall});
  first.push_back({static_cast<uint16_t>(level.AddPlane({1, 5e-5f, 0}, 64.002f)), twin});
  level.AddFace(first[0].plane_index, 0, {{64, -10, -10}, {64, -10, 74}, {64, 74, 74}, {64, 74, -10}}, drawn);
  world.push_back(static_cast<uint16_t>(level.AddBrush(first)));

  const float bevel_distance = static_cast<float>(64 * std::sqrt(2.0));
  for (float z : {128.0f, 256.0f}) {
    std::vector<LevelBrushSide> sides = BoxSides(level, {0, 0, z}, {64, 64, z + 64}, std::vector<int16_t>(6, wall));
    sides.push_back({static_cast<uint16_t>(level.AddPlane({kHalfRoot2, kHalfRoot2, 0}, bevel_distance)), bevel});
    if (z == 128) {
      int facing_in = level.AddPlane({-kHalfRoot2, -kHalfRoot2, 0}, -bevel_distance);
      level.AddFace(facing_in, 0, {{84, 44, z}, {44, 84, z}, {44, 84, z + 64}, {84, 44, z + 64}}, wall);
    }
    world.push_back(static_cast<uint16_t>(level.AddBrush(sides)));
  }
  level.AddModel(world);
  return level;
}

TEST(KorvexRoundTrip, EverySideAFaceIsDrawnOnIsWritten) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("drawn.bsp");
  WriteFileBytes(level_path, BuildLevelFile(DrawnSidesLevel()));
  const std::vector<std::string> six_walls(6, "r/wall");
  std::vector<std::string> with_bevel = six_walls;
  with_bevel.push_back("r/bevel");
  const std::vector<std::vector<std::string>> every_side = {
      {"r/drawn", "r/wall", "r/wall", "r/wall", "r/wall", "r/wall", "r/twin"}, with_bevel, with_bevel};
  // The twin goes, not the side its face lies on; the bevel on the next
  // brush's face stays; the bare bevel goes.
  const std::vector<std::vector<std::string>> for_compilers = {
      {"r/drawn", "r/wall", "r/wall", "r/wall", "r/wall", "r/wall"}, with_bevel, six_walls};
  for (const Dialect& d : Dialects()) {
    SCOPED_TRACE(d.format);
    MapRun map = Decompile(scratch, level_path, d);
    EXPECT_EQ(WorldTextures(map), !d.dialect->for_compilers ? every_side : for_compilers);
    CheckMapAgainstLevel(level_path, map.text, *d.dialect, map.run.output);
  }
}

// A box whose first side is a hint side and third a skip side, and a box of
// skip and hint sides alone.
TestLevel HintFirstLevel() {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  auto texture = [&](const char* name, int32_t flags) {
    return static_cast<int16_t>(level.AddTexInfo(name, {0, 1, 0}, 0, {0, 0, -1}, 0, flags));
  };
  int16_t hint = texture("o/hint", 0x100);
  int16_t skip = texture("o/skip", 0x200);
  int16_t hint_and_skip = texture("o/hint_and_skip", 0x300);
  std::vector<int16_t> mixed = {hint, texture("o/nx", 0), skip, texture("o/ny", 0), texture("o/pz", 0x80),
                                texture("o/nz", 0)};
  uint16_t first = static_cast<uint16_t>(level.AddBrush(BoxSides(level, {0, 0, 0}, {64, 64, 64}, mixed)));
  uint16_t second = static_cast<uint16_t>(
      level.AddBrush(BoxSides(level, {0, 0, 128}, {64, 64, 192}, {skip, hint, hint_and_skip, hint, skip, hint})));
  level.AddModel({first, second});
  return level;
}

TEST(KorvexRoundTrip, SkipAndHintSidesComeLast) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("hint.bsp");
  WriteFileBytes(level_path, BuildLevelFile(HintFirstLevel()));
  const std::vector<std::string> all_skip_and_hint = {"o/skip", "o/hint", "o/hint_and_skip",
                                                      "o/hint", "o/skip", "o/hint"};
  const std::vector<std::vector<std::string>> stored = {{"o/hint", "o/nx", "o/skip", "o/ny", "o/pz", "o/nz"},
                                                        all_skip_and_hint};
  const std::vector<std::vector<std::string>> for_compilers = {{"o/nx", "o/ny", "o/pz", "o/nz", "o/hint", "o/skip"},
                                                               all_skip_and_hint};
  for (const Dialect& d : Dialects()) {
    SCOPED_TRACE(d.format);
    MapRun map = Decompile(scratch, level_path, d);
    EXPECT_EQ(WorldTextures(map), !d.dialect->for_compilers ? stored : for_compilers);
    CheckMapAgainstLevel(level_path, map.text, *d.dialect, map.run.output);
  }
}

// Textures of two flag sets, each of two records; every face shows its side's
// own texture, which pellix leaves the faces.
TestLevel TwoTexturesPerFlagSetLevel() {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  int16_t first = static_cast<int16_t>(level.AddTexInfo("p/first", {0, 1, 0}, 0, {0, 0, -1}, 0));
  int16_t second = static_cast<int16_t>(level.AddTexInfo("p/second", {0, 1, 0}, 8, {0, 0, -1}, 0));
  int16_t light = static_cast<int16_t>(level.AddTexInfo("p/light", {1, 0, 0}, 0, {0, -1, 0}, 0, 1));
  int16_t other_light = static_cast<int16_t>(level.AddTexInfo("p/other_light", {1, 0, 0}, 4, {0, -1, 0}, 0, 1));
  std::vector<LevelBrushSide> sides =
      BoxSides(level, {0, 0, 0}, {64, 64, 64}, {second, first, second, first, other_light, light});
  level.AddFace(sides[0].plane_index, 0, {{64, 0, 0}, {64, 0, 64}, {64, 64, 64}, {64, 64, 0}}, second);
  level.AddFace(sides[4].plane_index, 0, {{0, 0, 64}, {64, 0, 64}, {64, 64, 64}, {0, 64, 64}}, other_light);
  level.AddModel({static_cast<uint16_t>(level.AddBrush(sides))});
  return level;
}

std::string Protect(const ScratchDir& scratch, const std::string& level_path, const std::string& name) {
  std::string protected_path = scratch.Path(name);
  ProgramRun protection = RunProgram(PellixProgram(), {level_path, protected_path});
  EXPECT_EQ(protection.exit_status, 0) << protection.output;
  return protected_path;
}

bool IsGenerated(const ReadBrush& brush) {
  for (const char* generated : {"common/caulk", "e1u1/origin"}) {
    bool all = !brush.sides.empty();
    for (const ReadSide& side : brush.sides) all = all && side.texture == generated;
    if (all) return true;
  }
  return false;
}

// The texture names that the brush sides of the level file point at.
std::set<std::string> BrushSideTextures(const std::string& level_path) {
  std::vector<uint8_t> file = ReadFileBytes(level_path);
  std::vector<LevelTexInfo> records = LumpRecordsOf<LevelTexInfo>(file, LUMP_TEXINFO);
  std::set<std::string> names;
  for (const LevelBrushSide& side : LumpRecordsOf<LevelBrushSide>(file, LUMP_BRUSHSIDES)) {
    const LevelTexInfo& record = records.at(side.texinfo == -1 ? 0 : static_cast<size_t>(side.texinfo));
    names.insert(std::string(record.texture_name, strnlen(record.texture_name, sizeof record.texture_name)));
  }
  return names;
}

// Every side of a brush of the level, in every entity, with a texture its
// level's brush sides point at.
void ExpectBrushSideTextures(const MapRun& map, const std::set<std::string>& allowed) {
  for (const ReadEntity& entity : map.entities) {
    for (const ReadBrush& brush : entity.brushes) {
      if (IsGenerated(brush)) continue;
      for (const ReadSide& side : brush.sides) EXPECT_EQ(allowed.count(side.texture), 1u) << side.texture;
    }
  }
}

TEST(KorvexRoundTrip, AProtectedLevelKeepsOneTexturePerFlagSet) {
  ScratchDir scratch;
  std::string level_path = scratch.Path("level.bsp");
  WriteFileBytes(level_path, BuildLevelFile(TwoTexturesPerFlagSetLevel()));
  std::string protected_path = Protect(scratch, level_path, "protected.bsp");
  EXPECT_EQ(BrushSideTextures(protected_path), (std::set<std::string>{"p/first", "p/light"}));
  for (const Dialect& d : Dialects()) {
    SCOPED_TRACE(d.format);
    MapRun map = Decompile(scratch, protected_path, d);
    // Sides in stored order; the drawn ones keep the texture of their records.
    EXPECT_EQ(WorldTextures(map), (std::vector<std::vector<std::string>>{
                                      {"p/first", "p/first", "p/first", "p/first", "p/light", "p/light"}}));
    CheckMapAgainstLevel(protected_path, map.text, *d.dialect, map.run.output);
  }
}

TEST(KorvexRoundTrip, ProtectedRealLevelsKeepTheirBrushSidesTextures) {
  const std::vector<std::string> level_paths = RealLevelPaths();
  if (level_paths.empty()) GTEST_SKIP() << "no real levels in '" << RealLevelsDir() << "'";
  ScratchDir scratch;
  for (const std::string& level_path : level_paths) {
    SCOPED_TRACE(level_path);
    std::string protected_path = Protect(scratch, level_path, "protected.bsp");
    std::set<std::string> allowed = BrushSideTextures(protected_path);
    // Each side's name is its own record's; with the fillers, a name the
    // level's brush sides point at.
    Dialect valve220 = DialectNamed("valve220");
    MapRun plain = Decompile(scratch, protected_path, valve220);
    CheckMapAgainstLevel(protected_path, plain.text, *valve220.dialect, plain.run.output);
    ExpectBrushSideTextures(Decompile(scratch, protected_path, DialectNamed("standard"), true), allowed);
  }
}

}  // namespace
