// pellix with "-" as its output: standard output carries the level and
// nothing else, whatever the run prints, and nothing at all when it stops.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "level/level_records.h"
#include "level/level_tables.h"
#include "testing/expected_output.h"
#include "testing/extension_block_builder.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

constexpr char kSampleReport[] = "    2 unique texinfos from 6\n";

// Standard output read as the level's bytes; standard error always as text.
RunOptions In(const ScratchDir& scratch, const std::string& shell_prefix = "", bool binary_output = true) {
  RunOptions options;
  options.working_directory = scratch.path();
  options.binary_output = binary_output;
  options.shell_prefix = shell_prefix;
  return options;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The sample level with an extension block whose first entry points back
// into the lumps, so the block cannot move with the level and is dropped.
std::vector<uint8_t> WithUnmovableBlock() {
  std::vector<uint8_t> file = BuildLevelFile(SampleLevel());
  size_t block_start = file.size();
  std::vector<uint8_t> block = BuildExtensionBlock(static_cast<int32_t>(block_start), {{"FACENORMALS", {1, 2, 3}}});
  file.insert(file.end(), block.begin(), block.end());
  PutWord(file, block_start + 8 + 24, 200);  // the first entry's offset
  return file;
}

// A side that names a slot past the records, while record 0 has flags.
std::vector<uint8_t> WithSidePastTheRecords() {
  TestLevel level = SampleLevel();
  for (LevelTexInfo& record : level.texinfo) record.surface_flags = 512;
  level.brushsides[0].texinfo = 7;
  return BuildLevelFile(level);
}

std::vector<uint8_t> Bent(const LevelLayout& layout, TestLevel level = SampleLevel()) {
  return BuildLevelFile(level, layout);
}

LevelLayout WithMagic(int32_t magic) {
  LevelLayout layout;
  layout.magic = magic;
  return layout;
}

LevelLayout WithVersion(int32_t version) {
  LevelLayout layout;
  layout.version = version;
  return layout;
}

LevelLayout CutTo(int32_t length) {
  LevelLayout layout;
  layout.truncate_to = length;
  return layout;
}

LevelLayout WithEntry(int lump, int32_t offset, int32_t length) {
  LevelLayout layout;
  layout.directory_overrides[lump] = {offset, length};
  return layout;
}

// Visibility data whose cluster count claims a million offset pairs.
TestLevel WithHugeClusterCount() {
  TestLevel level = SampleLevel();
  level.visdata = {0x40, 0x42, 0x0f, 0x00};
  return level;
}

// Brush sides are a table pellix rewrites, so one past its capacity stops the
// run, where a table it only carries would not.
TestLevel WithTooManyBrushSides() {
  TestLevel level = SampleLevel();
  level.brushsides.resize(MAX_MAP_BRUSHSIDES + 1);
  return level;
}

// Every message a finished run can print besides its report goes to standard
// error, and standard output holds exactly the level that the same run
// writes to a named file.
TEST(PellixStandardOutput, MessagesOfAFinishedRunStayOffTheLevel) {
  const struct {
    const char* what;
    std::vector<uint8_t> level;
    bool quiet;
    std::string messages;
  } cases[] = {
      {"no message", BuildLevelFile(SampleLevel()), false, std::string(kPellixBanner) + kSampleReport},
      {"quiet", BuildLevelFile(SampleLevel()), true, ""},
      {"a dropped extension block", WithUnmovableBlock(), false,
       std::string(kPellixBanner) + kSampleReport +
           "Warning: extension block dropped: entry \"FACENORMALS\" points outside it\n"},
      {"a dropped extension block, quiet", WithUnmovableBlock(), true,
       "Warning: extension block dropped: entry \"FACENORMALS\" points outside it\n"},
      {"a side past the records", WithSidePastTheRecords(), false,
       std::string(kPellixBanner) + "    1 unique texinfos from 6\n7 trans 0 (0 512)\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), test.level);
    std::vector<std::string> options;
    if (test.quiet) options.push_back("-q");
    std::vector<std::string> to_file = options;
    to_file.insert(to_file.end(), {"in.bsp", "out.bsp"});
    ProgramRun named = RunProgram(PellixProgram(), to_file, In(scratch, "", false));
    ASSERT_EQ(named.exit_status, 0);
    EXPECT_EQ(named.output, test.messages);
    std::vector<uint8_t> level = ReadFileBytes(scratch.Path("out.bsp"));
    ASSERT_EQ(ReadLittle32(level, 0), LEVEL_MAGIC);

    std::vector<std::string> to_pipe = options;
    to_pipe.insert(to_pipe.end(), {"in.bsp", "-"});
    ProgramRun piped = RunProgram(PellixProgram(), to_pipe, In(scratch));
    EXPECT_EQ(piped.exit_status, 0);
    EXPECT_EQ(Bytes(piped.output), level);
    EXPECT_EQ(piped.error_output, test.messages);
  }
}

// A run that stops sends its banner and framed message to standard error
// and nothing down standard output, and leaves its input as it was.
TEST(PellixStandardOutput, AStoppedRunSendsNothing) {
  const std::vector<uint8_t> sample = BuildLevelFile(SampleLevel());
  const std::string banner = kPellixBanner;
  const struct {
    const char* what;
    std::vector<uint8_t> level;
    std::string input;    // the name pellix is given
    std::string shell;    // run around pellix, where standard output goes elsewhere
    std::string message;  // framed
  } cases[] = {
      {"no such input", sample, "missing.bsp", "", "Error opening missing.bsp: " + std::string(std::strerror(ENOENT))},
#ifndef _WIN32
      {"a folder as the input", sample, ".", "", "Error reading .: not a regular file"},
#endif
      {"standard input as the input", sample, "-", "",
       "refusing to read the level from standard input: a level is read whole from a file, so name it"},
      {"not a level", Bent(WithMagic(0x20202020)), "in.bsp", "", "in.bsp is not a TVLK file"},
      {"another version", Bent(WithVersion(37)), "in.bsp", "", "in.bsp is version 37, not 38"},
      {"shorter than the header", Bent(CutTo(100)), "in.bsp", "",
       "LoadBSPFile: in.bsp is 100 bytes, shorter than the 160-byte level header"},
      {"a negative lump offset", Bent(WithEntry(LUMP_PLANES, -4, 20)), "in.bsp", "",
       "LoadBSPFile: lump planes has a negative offset (-4) or length (20)"},
      {"an odd lump size", Bent(WithEntry(LUMP_PLANES, 160, 19)), "in.bsp", "", "LoadBSPFile: odd lump size"},
      {"a lump past the end", Bent(WithEntry(LUMP_PLANES, 160, 400000)), "in.bsp", "",
       "LoadBSPFile: lump planes (offset 160, length 400000) runs past the end of the file (" +
           std::to_string(sample.size()) + " bytes)"},
      {"more records than the table holds", BuildLevelFile(WithTooManyBrushSides()), "in.bsp", "",
       "LoadBSPFile: lump brushsides is 262148 bytes, more than its table holds (262144)"},
      {"a cluster count past the visibility table", BuildLevelFile(WithHugeClusterCount()), "in.bsp", "",
       "ConvertLevelByteOrder: visdata cluster_count 1000000 needs 8000004 bytes, more than the 1048576 the table "
       "holds"},
      {"standard output appended to the input", sample, "in.bsp", "sh -c 'exec \"$0\" \"$@\" >> in.bsp' ",
       "refusing to write the level over its own input in.bsp"},
      {"standard output opened on the input", sample, "in.bsp", "sh -c 'exec \"$0\" \"$@\" 1<> in.bsp' ",
       "refusing to write the level over its own input in.bsp"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), test.level);
#ifdef _WIN32
    if (!test.shell.empty()) continue;
#endif
    ProgramRun run = RunProgram(PellixProgram(), {test.input, "-"}, In(scratch, test.shell));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.error_output, banner + Framed(test.message));
    EXPECT_EQ(ReadFileBytes(scratch.Path("in.bsp")), test.level);
  }
}

}  // namespace
