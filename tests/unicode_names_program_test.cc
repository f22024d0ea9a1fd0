// File names beyond ASCII: Latin accents, CJK and an emoji, for input and
// output of both programs and for an included file. Windows hands such names
// through only as UTF-16, so this is the test that matters under Wine.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/native_path.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace fs = std::filesystem;

namespace {

// UTF-8, as the source file is.
const std::vector<std::string> kNames = {"Ström level", "Ström ☃ level", "关卡 地图", "level 🎮 café"};

// Both parts go through PathFromUtf8 because on Windows a path built straight from a narrow string
// is read in the active code page, which would garble these names before either program saw them.
fs::path InFolder(const ScratchDir& scratch, const std::string& name) {
  return PathFromUtf8(scratch.path()) / PathFromUtf8(name);
}

// A failed assertion here returns only from this helper; the calling test records the failure and
// carries on.
void WriteBytesTo(const fs::path& path, const std::string& bytes) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << bytes;
  ASSERT_TRUE(stream.good()) << "cannot write " << Utf8FromPath(path);
}

// A file that cannot be opened is recorded as a failure and read as empty. It is EXPECT, since
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::string BytesOf(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  EXPECT_TRUE(stream.good()) << "cannot read " << Utf8FromPath(path);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Directory iteration has no fixed order, so the names go into a set that can be compared whole.
std::set<std::string> NamesIn(const ScratchDir& scratch) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(scratch.path()))) {
    names.insert(Utf8FromPath(entry.path().filename()));
  }
  return names;
}

RunOptions In(const ScratchDir& scratch) {
  RunOptions options;
  options.working_directory = scratch.path();
  return options;
}

TEST(UnicodeNames, BothProgramsReadAndWriteTheNamesGiven) {
  std::vector<uint8_t> level_bytes = BuildLevelFile(SampleLevel());
  const std::string level(level_bytes.begin(), level_bytes.end());
  // The run under ASCII names gives the reference bytes. Its exit statuses are asserted, as the
  // comparisons below mean nothing without both outputs.
  ScratchDir plain;
  WriteBytesTo(InFolder(plain, "plain.bsp"), level);
  ASSERT_EQ(RunProgram(KorvexProgram(), {"-q", "plain.bsp", "plain.map"}, In(plain)).exit_status, 0);
  ASSERT_EQ(RunProgram(PellixProgram(), {"-q", "plain.bsp", "plain out.bsp"}, In(plain)).exit_status, 0);
  const std::string map = BytesOf(InFolder(plain, "plain.map"));
  const std::string protected_level = BytesOf(InFolder(plain, "plain out.bsp"));

  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    // A fresh folder for each name keeps the exact listing below free of files from the previous
    // round.
    ScratchDir scratch;
    WriteBytesTo(InFolder(scratch, name + ".bsp"), level);
    ProgramRun korvex = RunProgram(KorvexProgram(), {"-q", name + ".bsp", name + ".map"}, In(scratch));
    EXPECT_EQ(korvex.exit_status, 0) << korvex.output;
    ProgramRun pellix = RunProgram(PellixProgram(), {"-q", name + ".bsp", name + " out.bsp"}, In(scratch));
    EXPECT_EQ(pellix.exit_status, 0) << pellix.output;
    // Exactly these names, so none was written under a mangled one.
    EXPECT_EQ(NamesIn(scratch), (std::set<std::string>{name + ".bsp", name + ".map", name + " out.bsp"}));
    // The name must not affect the content: each output has to equal, byte for byte, the one made
    // under the plain name.
    EXPECT_EQ(BytesOf(InFolder(scratch, name + ".map")), map);
    EXPECT_EQ(BytesOf(InFolder(scratch, name + " out.bsp")), protected_level);
  }
}

TEST(UnicodeNames, MessagesNameTheFileInUtf8) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    ScratchDir scratch;
    // The input is never created, so opening it fails with ENOENT and the message has to quote the
    // name unchanged.
    ProgramRun run = RunProgram(KorvexProgram(), {"-q", name + ".bsp", "out.map"}, In(scratch));
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "\n************ ERROR ************\nError opening " + name + ".bsp: " +
                              std::strerror(ENOENT) + "\n");
  }
}

// A quoted name may hold any bytes, so an included file can have such a name.
TEST(UnicodeNames, IncludedFileNamesAreUtf8) {
  ScratchDir scratch;
  TestLevel level = SampleLevel();
  // This replaces the sample's entities, leaving worldspawn as the only one in the level itself.
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n$include \"lumière ☃.txt\"\n";
  std::vector<uint8_t> bytes = BuildLevelFile(level);
  WriteBytesTo(InFolder(scratch, "level.bsp"), std::string(bytes.begin(), bytes.end()));
  WriteBytesTo(InFolder(scratch, "lumière ☃.txt"), "{\n\"classname\" \"light\"\n}\n");
  ProgramRun run = RunProgram(KorvexProgram(), {"level.bsp", "out.map"}, In(scratch));
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("entering lumière ☃.txt\n"), std::string::npos) << run.output;
  // The light entity stands only in the included file, so finding it in the map shows that the
  // file was opened and its content used, not just announced.
  EXPECT_NE(TextOfTextModeBytes(BytesOf(InFolder(scratch, "out.map"))).find("\"classname\" \"light\""),
            std::string::npos);
}

}  // namespace
