/*
 * Runs pellix on hand-built, generated and real levels and checks its exit status, printed text
 * and output bytes. Most tests build a level, pass its bytes through Protect, and compare the
 * returned input and output with ExpectOnlySideTexinfosChanged or SideTexinfos. The rule under
 * test is that brush sides whose texinfo records have equal surface flags all end up on the first
 * such record, while the records themselves stay in place. ExpectProtectionProperties checks that
 * rule without fixed expected values, so it also serves levels whose contents are not known
 * beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "level/level_records.h"
#include "level/level_tables.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/random_level.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/target_path.h"

namespace {

// The program name is a parameter because the printed line repeats the path the program was
// started with, which differs from machine to machine.
std::string Syntax(const std::string& program) {
  return "\nSyntax:\n   " + program +
         " input.bsp output.bsp\n\n Removes texinfo information from input.bsp and writes output.bsp.\n";
}

// Indices come back in lump order, so position s in two results refers to the same brush side.
std::vector<int16_t> SideTexinfos(const std::vector<uint8_t>& file) {
  std::vector<int16_t> indices;
  for (const LevelBrushSide& side : LumpRecordsOf<LevelBrushSide>(file, LUMP_BRUSHSIDES)) {
    indices.push_back(side.texinfo);
  }
  return indices;
}

struct Protection {
  ProgramRun run;
  std::vector<uint8_t> input;
  std::vector<uint8_t> output;
};

// Both files live in a scratch directory local to this call, so runs cannot see each other's
// output, and the bytes are read into memory before returning. An output that is empty means that
// no file, or an empty one, was written; callers check for that before reading lumps from it.
Protection Protect(const std::vector<uint8_t>& input) {
  ScratchDir scratch;
  std::string input_path = scratch.Path("in.bsp");
  std::string output_path = scratch.Path("out.bsp");
  WriteFileBytes(input_path, input);
  Protection result{RunProgram(PellixProgram(), {input_path, output_path}), input, {}};
  if (std::filesystem::exists(output_path)) result.output = ReadFileBytes(output_path);
  return result;
}

// The first number is padded to five columns, so Report(2, 3) starts with four spaces. Two ints of
// eleven characters each still fit: 11 + 22 + 11 + 1 characters and the terminator make 46 of the
// 64 bytes.
std::string Report(int unique, int total) {
  char line[64];
  std::snprintf(line, sizeof line, "%5i unique texinfos from %i\n", unique, total);
  return line;
}

// Every lump but the brush sides comes out byte for byte (lump 16 always
// empty), and the brush sides keep their planes.
void ExpectOnlySideTexinfosChanged(const std::vector<uint8_t>& input, const std::vector<uint8_t>& output) {
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    if (lump == LUMP_BRUSHSIDES || lump == LUMP_RESERVED) continue;
    EXPECT_EQ(LumpOf(output, lump), LumpOf(input, lump)) << "lump " << lump;
  }
  EXPECT_EQ(LumpEntryOf(output, LUMP_RESERVED).length, 0);
  std::vector<LevelBrushSide> before = LumpRecordsOf<LevelBrushSide>(input, LUMP_BRUSHSIDES);
  std::vector<LevelBrushSide> after = LumpRecordsOf<LevelBrushSide>(output, LUMP_BRUSHSIDES);
  // Equal counts are needed before the loop indexes both vectors. A failed ASSERT leaves only this
  // helper, so the calling test goes on.
  ASSERT_EQ(after.size(), before.size());
  for (size_t s = 0; s < before.size(); ++s) EXPECT_EQ(after[s].plane_index, before[s].plane_index) << "side " << s;
}

// Without arguments the syntax is what was asked for: no reason, exit 0. The
// usage errors are in command_line_program_test.cc.
TEST(PellixProgram, NoArgumentsPrintsBannerAndSyntax) {
  ScratchDir scratch;
  RunOptions options;
  // Running inside the empty scratch directory makes a file created under a relative name show up
  // in the is_empty check below.
  options.working_directory = scratch.path();
  ProgramRun run = RunProgram(PellixProgram(), {}, options);
  EXPECT_EQ(run.exit_status, 0);
  // The syntax line shows argv[0] as the program received it: RunProgram
  // names the program by its target path (on Windows a drive and backslashes).
  EXPECT_EQ(run.output, kPellixBanner + Syntax(TargetPath(PellixProgram())));
  EXPECT_EQ(run.error_output, "");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "a file was created";
}

struct TexinfoSpec {
  int32_t flags;
  const char* name;
  Vec3 s_axis = {1, 0, 0};
};

// One texinfo table and the side indices that refer to it, with the text and side indices expected
// after the run. Position s in sides and expected_sides is the same side.
struct MergeCase {
  const char* name;
  std::vector<TexinfoSpec> records;
  std::vector<int16_t> sides;
  std::string printed;  // after the banner
  std::vector<int16_t> expected_sides;
};

TEST(PellixProgram, MergesTexinfosBySurfaceFlagsAndRemapsTheSides) {
  // In the first case records 0 and 1 have flags 0 and record 2 has 512, so three records give two
  // groups and sides 0, 1, 2, 1, 2, 0 become 0, 0, 2, 0, 2, 0. Record 2 keeps its index; nothing
  // is renumbered to close the gap. Of the indices outside the table, -1 and 9000 stay while 5 and
  // 7 become 0, and a "trans" line is expected only where record 0 has nonzero flags.
  const MergeCase cases[] = {
      {"flags 0, 0 and 512",
       {{0, "base/a"}, {0, "base/b"}, {512, "base/c"}},
       {0, 1, 2, 1, 2, 0},
       Report(2, 3),
       {0, 0, 2, 0, 2, 0}},
      {"equal flags, different names and axes",
       {{4, "base/x"}, {4, "base/y", {0, 1, 0}}},
       {1, 0, 1},
       Report(1, 2),
       {0, 0, 0}},
      {"equal names, different flags",
       {{0, "base/same"}, {1, "base/same"}},
       {1, 0},
       Report(2, 2),
       {1, 0}},
      {"all flags distinct", {{1, "a"}, {2, "b"}, {4, "c"}, {8, "d"}}, {3, 2, 1, 0, 3}, Report(4, 4), {3, 2, 1, 0, 3}},
      {"no texinfo records", {}, {}, Report(0, 0), {}},
      {"a side with no texinfo", {{0, "a"}, {0, "b"}}, {-1, 1}, Report(1, 2), {-1, 0}},
      {"a side past the table", {{0, "a"}, {0, "b"}}, {9000, 1}, Report(1, 2), {9000, 0}},
      {"a side past the count, record 0 flagged",
       {{512, "a"}, {512, "b"}},
       {5, 1},
       Report(1, 2) + "5 trans 0 (0 512)\n",
       {0, 0}},
      {"a side past the count, record 0 plain", {{0, "a"}, {4, "b"}}, {7, 1}, Report(2, 2), {0, 1}},
  };
  for (const MergeCase& test : cases) {
    SCOPED_TRACE(test.name);
    TestLevel level = SampleLevel();
    level.texinfo.clear();
    for (const TexinfoSpec& record : test.records) {
      level.AddTexInfo(record.name, record.s_axis, 0, {0, 0, -1}, 0, record.flags, 3);
    }
    // The sample's own brushes and sides have to go, or the output would hold more sides than
    // expected_sides lists.
    level.brushes.clear();
    level.brushsides.clear();
    std::vector<LevelBrushSide> sides;
    // Each side gets its own number as plane index, so the plane comparison later also notices
    // sides that changed places.
    for (size_t s = 0; s < test.sides.size(); ++s) sides.push_back({static_cast<uint16_t>(s), test.sides[s]});
    level.AddBrush(sides);

    Protection result = Protect(BuildLevelFile(level));
    EXPECT_EQ(result.run.exit_status, 0);
    EXPECT_EQ(result.run.output, kPellixBanner + test.printed);
    ASSERT_FALSE(result.output.empty());
    EXPECT_EQ(SideTexinfos(result.output), test.expected_sides);
    ExpectOnlySideTexinfosChanged(result.input, result.output);
  }
}

TEST(PellixProgram, DistinctFlagsLeaveTheSidesByteForByte) {
  TestLevel level = SampleLevel();
  // Shifting by the record number gives the six records flags 1, 2, 4, 8, 16 and 32, so each is
  // the first of its own group and no side has a reason to move.
  for (size_t i = 0; i < level.texinfo.size(); ++i) level.texinfo[i].surface_flags = 1 << i;
  Protection result = Protect(BuildLevelFile(level));
  EXPECT_EQ(result.run.output, kPellixBanner + Report(6, 6));
  EXPECT_EQ(LumpOf(result.output, LUMP_BRUSHSIDES), LumpOf(result.input, LUMP_BRUSHSIDES));
}

TEST(PellixProgram, FacesAndTexinfoRecordsComeOutUnchanged) {
  TestLevel level = SampleLevel();  // all but the lamp's texinfo share flags 0
  for (int16_t i = 0; i < 6; ++i) {
    LevelFace face{};
    face.plane_index = static_cast<uint16_t>(i);
    face.first_edge = 4 * i;
    face.edge_count = 4;
    // The faces name all six records, including those that sides are moved away from. Face 5 must
    // still name record 5 afterwards, which shows that the remapping is applied to brush sides
    // alone.
    face.texinfo = i;
    face.light_styles[0] = 1;
    face.light_offset = 100 * i;
    level.faces.push_back(face);
  }
  // A different value in record 1 must survive, and it must not split the group: the report still
  // counts 2 of 6, because only surface flags are compared.
  level.texinfo[1].surface_value = 77;
  level.lightdata = {1, 2, 3, 4, 5};
  level.SetClusterCount(2);
  Protection result = Protect(BuildLevelFile(level));
  EXPECT_EQ(result.run.output, kPellixBanner + Report(2, 6));
  ExpectOnlySideTexinfosChanged(result.input, result.output);
  EXPECT_EQ(LumpRecordsOf<LevelFace>(result.output, LUMP_FACES)[5].texinfo, 5);
  EXPECT_EQ(LumpRecordsOf<LevelTexInfo>(result.output, LUMP_TEXINFO)[1].surface_value, 77);
  for (int16_t index : SideTexinfos(result.output)) EXPECT_TRUE(index == 0 || index == 3) << index;
}

// Writing over the input works only if everything needed from it has been read before the file is
// opened for writing. The run with two separate paths supplies the expected bytes and text.
TEST(PellixProgram, InputAndOutputMayBeTheSameFile) {
  std::vector<uint8_t> input = BuildLevelFile(SampleLevel());
  Protection separate = Protect(input);
  ScratchDir scratch;
  std::string path = scratch.Path("level.bsp");
  WriteFileBytes(path, input);
  ProgramRun run = RunProgram(PellixProgram(), {path, path});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output, separate.run.output);
  EXPECT_EQ(ReadFileBytes(path), separate.output);
}

TEST(PellixProgram, FailuresEndWithTheFramedMessageAndStatusOne) {
  ScratchDir scratch;
  std::string good = scratch.Path("good.bsp");
  WriteFileBytes(good, BuildLevelFile(SampleLevel()));
  std::string broken = scratch.Path("broken.bsp");
  LevelLayout old_version;
  old_version.version = 37;
  WriteFileBytes(broken, BuildLevelFile(TestLevel{}, old_version));
  std::string output = scratch.Path("out.bsp");

  // A level that fails to load ends the run before the report line and before an output file
  // exists.
  ProgramRun load_failure = RunProgram(PellixProgram(), {broken, output});
  EXPECT_EQ(load_failure.exit_status, 1);
  EXPECT_EQ(load_failure.output,
            kPellixBanner + Framed(broken + " is version 37, not 38"));
  EXPECT_FALSE(std::filesystem::exists(output));

  // The directory "missing" is never created, so opening the output fails with ENOENT. The report
  // is expected ahead of the error, which fixes the order: merge first, then open the output.
  std::string unopenable = scratch.Path("missing/out.bsp");
  ProgramRun open_failure = RunProgram(PellixProgram(), {good, unopenable});
  EXPECT_EQ(open_failure.exit_status, 1);
  EXPECT_EQ(open_failure.output,
            kPellixBanner + Report(2, 6) + Framed("Error opening " + unopenable + ": " + std::strerror(ENOENT)));
}

// The properties that protection must keep on any level: it reports the
// number of distinct flag sets, every side keeps its surface flags, nothing
// but side texinfo indices changes, and a second run changes nothing.
// Returns what the first run printed after its report.
std::string ExpectProtectionProperties(const std::vector<uint8_t>& input) {
  Protection once = Protect(input);
  EXPECT_EQ(once.run.exit_status, 0) << once.run.output;
  if (once.output.empty()) {
    // ADD_FAILURE with a return stands in for ASSERT here, since ASSERT macros need a function
    // that returns void.
    ADD_FAILURE() << "no output file";
    return {};
  }
  std::vector<LevelTexInfo> records = LumpRecordsOf<LevelTexInfo>(input, LUMP_TEXINFO);
  // The set keeps one entry per distinct flags value, which gives the expected count independently
  // of the program's own merging.
  std::set<int32_t> flag_sets;
  for (const LevelTexInfo& record : records) flag_sets.insert(record.surface_flags);
  std::string head = kPellixBanner + Report(static_cast<int>(flag_sets.size()), static_cast<int>(records.size()));
  EXPECT_EQ(once.run.output.substr(0, head.size()), head);
  ExpectOnlySideTexinfosChanged(input, once.output);

  std::vector<int16_t> before = SideTexinfos(input);
  std::vector<int16_t> after = SideTexinfos(once.output);
  EXPECT_EQ(after.size(), before.size());
  // Guards each lookup in records below: -1 and indices at or past the count name no record, so
  // such sides have no flags to compare.
  auto in_table = [&](int16_t index) { return index >= 0 && static_cast<size_t>(index) < records.size(); };
  // The size check above does not stop the function, so the loop is limited to the shorter vector.
  for (size_t s = 0; s < std::min(before.size(), after.size()); ++s) {
    if (!in_table(before[s])) continue;
    if (!in_table(after[s])) {
      ADD_FAILURE() << "side " << s << " moved from " << before[s] << " to " << after[s];
      continue;
    }
    EXPECT_EQ(records[after[s]].surface_flags, records[before[s]].surface_flags) << "side " << s;
    // The target is the first record with the same flags, so an index can stay or fall but never
    // rise.
    EXPECT_LE(after[s], before[s]) << "side " << s;
  }

  // After one run each side inside the table already names the first record of its group, and the
  // table is unchanged, so repeating the run must give identical bytes.
  Protection twice = Protect(once.output);
  EXPECT_EQ(twice.run.exit_status, 0);
  EXPECT_EQ(twice.output, once.output);
  // substr throws when its start lies past the end, so output shorter than the expected head
  // yields an empty string; the head comparison has already reported it.
  return once.run.output.size() >= head.size() ? once.run.output.substr(head.size()) : std::string();
}

TEST(PellixProgram, PropertiesHoldOnGeneratedLevels) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    // The seed in the trace tells which generated level failed, so that it can be built again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomLevelFile generated = RandomLevel(seed);
    std::string remap_messages = ExpectProtectionProperties(BuildLevelFile(generated.level, generated.layout));
    EXPECT_EQ(remap_messages, "") << "every side names a record below the count or none";
  }
}

TEST(PellixProgram, PropertiesHoldOnRealLevels) {
  std::vector<std::string> paths = RealLevelPaths();
  if (paths.empty()) GTEST_SKIP() << "no real levels found in '" << RealLevelsDir() << "'";
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // The returned text is ignored, so real levels may print remap messages after the report,
    // unlike the generated ones.
    ExpectProtectionProperties(ReadFileBytes(path));
  }
}

}  // namespace
