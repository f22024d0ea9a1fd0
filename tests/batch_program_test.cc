// The batch mode of both programs, run as a user runs it: many inputs, an
// output folder, what is printed for each level and for the batch, and the
// refusals before any work. Every output is compared with what one run of the
// same program per level writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/native_path.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The folder separator the programs join an output folder and a name with.
std::string In(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  // The expected messages quote output names as the programs print them, so this must use the same
  // separator as the program under test. Nested calls build deeper names: In(In("levels", "sub"),
  // "c.bsp") gives levels\sub\c.bsp here.
  return folder + "\\" + name;
#else
  // The same nested call gives levels/sub/c.bsp on the other targets.
  return folder + "/" + name;
#endif
}

// Both halves go through PathFromUtf8 because the tests hold names as UTF-8. Built straight from a
// narrow string, an fs::path on Windows would be read in the active code page, and names such as
// "关卡 地图" could come out as other names.
fs::path At(const ScratchDir& scratch, const std::string& name) {
  return PathFromUtf8(scratch.path()) / PathFromUtf8(name);
}

// Makes the parent folders first, so a test can place "levels/b.bsp" without creating levels
// itself. Binary mode keeps each "\n" as one byte on Windows, and truncation replaces an earlier
// file of that name.
void Put(const ScratchDir& scratch, const std::string& name, const std::string& bytes) {
  fs::create_directories(At(scratch, name).parent_path());
  std::ofstream stream(At(scratch, name), std::ios::binary | std::ios::trunc);
  stream << bytes;
  // A fatal assertion compiles here because Put returns void. It leaves Put but not the calling
  // test, which goes on with the failure recorded.
  ASSERT_TRUE(stream.good()) << "cannot write " << name;
}

// Returns the bytes as stored, with no change of line ends, so a map may be compared with another
// result of Read on any target. A file that cannot be opened adds a test failure and yields an
// empty string.
std::string Read(const ScratchDir& scratch, const std::string& name) {
  std::ifstream stream(At(scratch, name), std::ios::binary);
  EXPECT_TRUE(stream.good()) << "cannot read " << name;
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// Asks for the status of the entry itself and does not follow links, so a dangling symbolic link
// counts as existing. With the error_code overload a missing entry or a failed query gives false
// and throws nothing.
bool Exists(const ScratchDir& scratch, const std::string& name) {
  std::error_code error;
  return fs::exists(fs::symlink_status(At(scratch, name), error));
}

// Lists the direct children of a folder, subfolders included. Directory iteration has no fixed
// order, so the names go into a set that can be compared with an expected one. A folder that does
// not exist makes the iterator throw, which fails the test.
std::set<std::string> NamesIn(const ScratchDir& scratch, const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(At(scratch, folder))) {
    names.insert(Utf8FromPath(entry.path().filename()));
  }
  return names;
}

// Turns the file image into a std::string, the form that Put writes and Read returns. A layout
// argument lets a caller alter the file around the same level, as BrokenLevel does with the
// version.
std::string Bytes(const TestLevel& level, const LevelLayout& layout = {}) {
  std::vector<uint8_t> bytes = BuildLevelFile(level, layout);
  return {bytes.begin(), bytes.end()};
}

// The sample level with one more model whose tree reaches the door's brush,
// the last: korvex warns of it once.
TestLevel LevelWithAWarning() {
  // The new model is given the index of the last brush, size() - 1. The tests expect the text
  // "brush 15, 1 and 2", which fits a sample of 16 brushes, so adding a brush or a model to the
  // sample means changing that text too.
  TestLevel level = SampleLevel();
  level.AddModel({static_cast<uint16_t>(level.brushes.size() - 1)});
  return level;
}

// The sample level marked as version 37 where the programs want 38. Both the failure's text and
// its place in the batch's output are known in advance: "broken.bsp is version 37, not 38".
std::string BrokenLevel() {
  LevelLayout layout;
  layout.version = 37;
  return Bytes(SampleLevel(), layout);
}

// The figures of a korvex line for a level decompiled as classic: every
// brush and side written, no fillers.
std::string ClassicFigures(const TestLevel& level, int warnings) {
  // Counts come from the level itself, so the expected line follows the sample when it changes.
  // The last word is singular for exactly one: 0 gives "0 warnings", 1 gives "1 warning", 2 gives
  // "2 warnings".
  return std::to_string(level.brushes.size()) + " brushes, " + std::to_string(level.brushsides.size()) +
         " sides (0 left out), 0 fillers, " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
}

// The surface-flag classes of a level's texinfo records, as pellix counts
// its leaders: one per distinct set of flags.
size_t FlagClasses(const TestLevel& level) {
  // The set drops repeats, so records with the flags 0, 0 and 512 count as 2 classes.
  std::set<int32_t> flags;
  for (const LevelTexInfo& record : level.texinfo) flags.insert(record.surface_flags);
  return flags.size();
}

// Runs the program with the scratch folder as its working directory. Arguments can then be short
// relative names, the messages that quote them are the same on each run, and relative outputs land
// in the scratch folder.
RunOptions InFolder(const ScratchDir& scratch) {
  RunOptions options;
  options.working_directory = scratch.path();
  return options;
}

// The closing line's time is the one part of a batch's output that changes
// from run to run.
std::string WithoutTime(const std::string& output) {
  // Matches digits, a point, exactly one digit and " s)" before a line end, so "(0.3 s)\n" becomes
  // "(T s)\n". A time in another form, such as "(0.25 s)", is left as it stands and the comparison
  // fails, which keeps the format under test.
  return std::regex_replace(output, std::regex(R"(\([0-9]+\.[0-9] s\)\n)"), "(T s)\n");
}

// What one run of program per level writes: the output of input, made in a
// folder of its own.
std::string SingleRunOutput(const std::string& program, const std::vector<std::string>& options,
                            const std::string& level_bytes, const std::string& suffix) {
  // A separate scratch folder keeps this run's files out of the batch's folder, where they would
  // upset the checks of folder contents.
  ScratchDir alone;
  Put(alone, "level.bsp", level_bytes);
  std::vector<std::string> arguments = options;
  // The caller's options and -q go before the two names because the programs refuse options that
  // follow a file name.
  arguments.insert(arguments.end(), {"-q", "level.bsp", "out" + suffix});
  ProgramRun run = RunProgram(program, arguments, InFolder(alone));
  // ASSERT macros need a function that returns void, so a failed run is recorded here and Read
  // below still runs, adding its own failure if there is no output.
  EXPECT_EQ(run.exit_status, 0) << run.output;
  return Read(alone, "out" + suffix);
}

// The leading line end is the empty line that korvex prints between the reason for a refusal and
// its syntax text.
std::string Syntax() { return std::string("\n") + kKorvexSyntax; }

// Whether a batch can start the runs of its levels here: a cross build that
// runs under qemu-user without the system's binfmt registration cannot
// start its own program again (the level's run ends with status 127 before
// it prints). Found by a batch of one missing level, whose run must say so.
bool LevelRunsStart() {
  // A function-local static is initialised once, so the probe costs one batch per test process
  // however many tests ask. The scratch folder is empty, so missing.bsp surely cannot be opened,
  // and the text looked for has to come from the level's own run.
  static const bool start = [] {
    ScratchDir scratch;
    ProgramRun run = RunProgram(KorvexProgram(), {"-q", "-d", "out", "missing.bsp"}, InFolder(scratch));
    return run.output.find("missing.bsp: failed: Error opening missing.bsp") != std::string::npos;
  }();
  return start;
}

class BatchProgram : public ::testing::Test {
 protected:
  // Runs before the body of each test in this fixture. Both the skip and the fatal failure below
  // keep that body from running, so a host that cannot start the levels' runs gives one plain
  // message per test instead of a row of mismatched outputs.
  void SetUp() override {
    if (LevelRunsStart()) return;
    // Only an emulator is excused: anywhere else a batch that cannot start
    // its levels' runs is broken.
    if (ProgramsRunUnderAnEmulator()) GTEST_SKIP() << "this host's emulator cannot start a program from within it";
    FAIL() << "a batch of one missing level did not report the level's own error";
  }
};

// The broken level stands between two good ones, so w.bsp being written shows that a failure does
// not stop the levels after it.
TEST_F(BatchProgram, SeveralInputsWithOneBrokenGoOnAndFail) {
  ScratchDir scratch;
  const TestLevel sample = SampleLevel();
  const TestLevel warned = LevelWithAWarning();
  Put(scratch, "a.bsp", Bytes(sample));
  Put(scratch, "broken.bsp", BrokenLevel());
  Put(scratch, "w.bsp", Bytes(warned));
  ProgramRun run = RunProgram(KorvexProgram(), {"-d", "maps", "a.bsp", "broken.bsp", "w.bsp"}, InFolder(scratch));
  // Status 1 reports that a level failed. A batch refused before it starts ends with 2, as the
  // test of refusals checks.
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(WithoutTime(run.output),
            std::string(kKorvexBanner) + "a.bsp: written " + In("maps", "a.map") + ": " + ClassicFigures(sample, 0) +
                "\n"
                "broken.bsp: failed: broken.bsp is version 37, not 38\n"
                "w.bsp: Warning: odd, brush 15, 1 and 2\n"
                "w.bsp: written " +
                In("maps", "w.map") + ": " + ClassicFigures(warned, 1) +
                "\n"
                "3 levels: 2 written, 0 skipped, 1 failed (T s)\n");
  // In batch mode a level's failure is part of the report on standard output, so standard error
  // stays empty even here.
  EXPECT_EQ(run.error_output, "");
  // The failed level must leave no file behind, not even an empty broken.map.
  EXPECT_EQ(NamesIn(scratch, "maps"), (std::set<std::string>{"a.map", "w.map"}));
  EXPECT_EQ(Read(scratch, In("maps", "a.map")), SingleRunOutput(KorvexProgram(), {}, Bytes(sample), ".map"));
  EXPECT_EQ(Read(scratch, In("maps", "w.map")), SingleRunOutput(KorvexProgram(), {}, Bytes(warned), ".map"));

  // Quiet keeps the warnings, the failures and the closing line.
  ProgramRun quiet =
      RunProgram(KorvexProgram(), {"-q", "-f", "-d", "maps", "a.bsp", "broken.bsp", "w.bsp"}, InFolder(scratch));
  // The maps of the first run are still in the folder, so it is -f that makes this run report 2
  // written. Without it a.bsp and w.bsp would be skipped.
  EXPECT_EQ(quiet.exit_status, 1);
  EXPECT_EQ(WithoutTime(quiet.output),
            "broken.bsp: failed: broken.bsp is version 37, not 38\n"
            "w.bsp: Warning: odd, brush 15, 1 and 2\n"
            "3 levels: 2 written, 0 skipped, 1 failed (T s)\n");
}

// The single run used for comparison takes the same two options, so a batch that failed to pass
// one on to the level's run would be held against a map made with it.
TEST_F(BatchProgram, TheChoicesOfTheCommandLineReachEveryLevel) {
  ScratchDir scratch;
  const TestLevel sample = SampleLevel();
  Put(scratch, "a.bsp", Bytes(sample));
  ProgramRun run = RunProgram(KorvexProgram(), {"--format", "valve220", "--seal", "-d", "maps", "a.bsp"},
                              InFolder(scratch));
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(Read(scratch, In("maps", "a.map")),
            SingleRunOutput(KorvexProgram(), {"--format", "valve220", "--seal"}, Bytes(sample), ".map"));
}

TEST_F(BatchProgram, AFolderStandsForTheLevelsInItInNameOrder) {
  ScratchDir scratch;
  const TestLevel sample = SampleLevel();
  // b.bsp is created before a.BSP, so listing by creation time would give the wrong order. The
  // upper-case suffix checks that .BSP counts as a level too.
  Put(scratch, In("levels", "b.bsp"), Bytes(sample));
  Put(scratch, In("levels", "a.BSP"), Bytes(sample));
  Put(scratch, In("levels", "notes.txt"), "not a level\n");
  // A level in a subfolder must not be picked up: c.map appears neither in the output nor among
  // the names expected in maps.
  Put(scratch, In(In("levels", "sub"), "c.bsp"), Bytes(sample));
  // A folder without levels counts as one failed input, so the closing line says 3 levels, made of
  // two files and this folder, and the exit status is 1.
  fs::create_directories(At(scratch, "empty"));
  ProgramRun run = RunProgram(KorvexProgram(), {"-d", "maps", "levels", "empty"}, InFolder(scratch));
  EXPECT_EQ(run.exit_status, 1);
  const std::string figures = ClassicFigures(sample, 0);
  EXPECT_EQ(WithoutTime(run.output), std::string(kKorvexBanner) + In("levels", "a.BSP") + ": written " +
                                         In("maps", "a.map") + ": " + figures + "\n" + In("levels", "b.bsp") +
                                         ": written " + In("maps", "b.map") + ": " + figures +
                                         "\n"
                                         "empty: failed: no .bsp file in this folder\n"
                                         "3 levels: 2 written, 0 skipped, 1 failed (T s)\n");
  EXPECT_EQ(NamesIn(scratch, "maps"), (std::set<std::string>{"a.map", "b.map"}));
}

// None of the three nested folders exists beforehand. The closing line also covers the singular,
// "1 level:" instead of "1 levels:".
TEST_F(BatchProgram, AMissingOutputFolderIsMadeWithItsParents) {
  ScratchDir scratch;
  Put(scratch, "a.bsp", Bytes(SampleLevel()));
  const std::string folder = In(In("new", "deeper"), "maps");
  ProgramRun run = RunProgram(KorvexProgram(), {"-q", "-d", folder, "a.bsp"}, InFolder(scratch));
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(WithoutTime(run.output), "1 level: 1 written, 0 skipped, 0 failed (T s)\n");
  EXPECT_EQ(NamesIn(scratch, folder), (std::set<std::string>{"a.map"}));
}

TEST_F(BatchProgram, AnExistingOutputIsReplacedOnlyWithForce) {
  ScratchDir scratch;
  const TestLevel sample = SampleLevel();
  Put(scratch, "a.bsp", Bytes(sample));
  Put(scratch, "b.bsp", Bytes(sample));
  Put(scratch, In("maps", "a.map"), "edited by hand\n");
  ProgramRun kept = RunProgram(KorvexProgram(), {"-d", "maps", "a.bsp", "b.bsp"}, InFolder(scratch));
  EXPECT_EQ(kept.exit_status, 0);
  EXPECT_EQ(WithoutTime(kept.output), std::string(kKorvexBanner) + "a.bsp: skipped: " + In("maps", "a.map") +
                                          " exists (-f replaces it)\n"
                                          "b.bsp: written " +
                                          In("maps", "b.map") + ": " + ClassicFigures(sample, 0) +
                                          "\n"
                                          "2 levels: 1 written, 1 skipped, 0 failed (T s)\n");
  // The text is one that korvex would not write, so finding it again shows that the skipped output
  // was left alone.
  EXPECT_EQ(Read(scratch, In("maps", "a.map")), "edited by hand\n");

  ProgramRun forced = RunProgram(KorvexProgram(), {"-q", "--force", "-d", "maps", "a.bsp"}, InFolder(scratch));
  EXPECT_EQ(forced.exit_status, 0);
  EXPECT_EQ(WithoutTime(forced.output), "1 level: 1 written, 0 skipped, 0 failed (T s)\n");
  EXPECT_EQ(Read(scratch, In("maps", "a.map")), SingleRunOutput(KorvexProgram(), {}, Bytes(sample), ".map"));
}

// Whether the scratch folder's file system takes two names that differ only
// in case for one.
bool FolderIgnoresCase(const ScratchDir& scratch) {
  // The folder is made under its lower-case name and looked up under the upper-case one. Asking
  // the file system itself is more reliable than judging by platform, because one system can mount
  // volumes of both kinds. The probe is removed again afterwards.
  fs::create_directory(At(scratch, "case-probe"));
  bool ignores = fs::exists(At(scratch, "CASE-PROBE"));
  fs::remove(At(scratch, "case-probe"));
  return ignores;
}

TEST_F(BatchProgram, RefusesBeforeAnyWorkWhatWouldLoseAFile) {
  ScratchDir scratch;
  const std::string level = Bytes(SampleLevel());
  Put(scratch, In("x", "a.bsp"), level);
  Put(scratch, In("y", "a.bsp"), level);
  // Where case is ignored this replaces y/a.bsp with the same bytes, so the cases below find the
  // same inputs on either kind of file system.
  Put(scratch, In("y", "A.bsp"), level);
  Put(scratch, "b.bsp", level);
  Put(scratch, "kept.bsp", level);
  fs::create_directories(At(scratch, "maps"));
  fs::create_hard_link(At(scratch, "b.bsp"), At(scratch, In("maps", "kept.map")));
  const bool ignores_case = FolderIgnoresCase(scratch);
  const struct {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::string reason;
  } cases[] = {
      {"two inputs of one name", KorvexProgram(), {"-d", "out", In("x", "a.bsp"), In("y", "a.bsp")},
       "the inputs " + In("x", "a.bsp") + " and " + In("y", "a.bsp") + " would both be written to " +
           In("out", "a.map")},
      {"an output hard-linked to another input", KorvexProgram(), {"-d", "maps", "b.bsp", "kept.bsp"},
       "the output " + In("maps", "kept.map") + " of kept.bsp would replace the input b.bsp (they are one file)"},
      {"pellix's output is its input", PellixProgram(), {"-d", ".", "b.bsp"},
       "the output b.bsp of b.bsp is that input itself; --in-place protects a level over itself"},
      {"one file twice in place", PellixProgram(), {"--in-place", "b.bsp", In(".", "b.bsp")},
       "the inputs b.bsp and " + In(".", "b.bsp") + " are one file"},
      {"no input", KorvexProgram(), {"-d", "out"}, "expected at least one input, got 0"},
      {"an option after the inputs", KorvexProgram(), {"-d", "out", "b.bsp", "-q"},
       "options come before the file names: -q"},
      {"force without a folder", KorvexProgram(), {"-f", "b.bsp", "b.map"},
       "--force belongs to the batch mode: name an output folder with -d DIR"},
      {"no levels at a time", KorvexProgram(), {"-j", "0", "-d", "out", "b.bsp"},
       "--jobs needs a number of levels at a time from 1 to 4096, not \"0\""},
      {"a folder and in place", PellixProgram(), {"--in-place", "-d", "out", "b.bsp"},
       "give an output folder (-d DIR) or --in-place, not both"},
      {"a file for a folder", KorvexProgram(), {"-d", "b.bsp", "kept.bsp"}, "the output folder b.bsp is not a folder"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ProgramRun run = RunProgram(test.program, test.arguments, InFolder(scratch));
    // Each of these is a refusal of the whole command, so the status is 2 and not the 1 of a batch
    // with failed levels.
    EXPECT_EQ(run.exit_status, 2);
    bool korvex = test.program == KorvexProgram();
    std::string expected =
        korvex ? std::string(kKorvexBanner) + "korvex: " + test.reason + " (see korvex --help)\n" + Syntax()
               : std::string(kPellixBanner) + "\npellix: " + test.reason + " (see pellix --help)\n";
    if (korvex) {
      EXPECT_EQ(run.output, expected);
    } else {
      // For pellix the comparison stops after the reason, and the usage text that follows is not
      // checked here. An output shorter than expected makes substr return what there is, so it
      // shows up as a mismatch.
      EXPECT_EQ(run.output.substr(0, expected.size()), expected);
    }
    // The cases share one scratch folder and many name out as their output folder, so its absence
    // after each case shows that the refusal came before the folder was made.
    EXPECT_FALSE(Exists(scratch, "out")) << "the refusal came after work began";
  }
  EXPECT_EQ(NamesIn(scratch, "maps"), (std::set<std::string>{"kept.map"}));
  // b.bsp can be reached by two names here, its own and maps/kept.map, so this also shows that
  // nothing was written through the link.
  EXPECT_EQ(Read(scratch, "b.bsp"), level);

  // Names that differ only in case are one name where the folder says so.
  ProgramRun cased = RunProgram(KorvexProgram(), {"-q", "-d", "out", In("x", "a.bsp"), In("y", "A.bsp")},
                                InFolder(scratch));
  // The expected result depends on the probe: one name means a refusal with status 2, two names
  // mean that both maps are written side by side.
  if (ignores_case) {
    EXPECT_EQ(cased.exit_status, 2);
    EXPECT_NE(cased.output.find("would both be written to"), std::string::npos) << cased.output;
  } else {
    EXPECT_EQ(cased.exit_status, 0) << cased.output;
    EXPECT_EQ(NamesIn(scratch, "out"), (std::set<std::string>{"A.map", "a.map"}));
  }
}

TEST_F(BatchProgram, PellixProtectsEachLevelInPlaceOrIntoAFolder) {
  ScratchDir scratch;
  TestLevel sample = SampleLevel();
  TestLevel other = SampleLevel();
  // Gives the second level a texinfo record that the sample lacks, so the figures and bytes of the
  // two levels differ and a mix-up between them would show.
  other.AddTexInfo("base/flagged", {1, 0, 0}, 0, {0, 1, 0}, 0, 512);
  Put(scratch, "a.bsp", Bytes(sample));
  Put(scratch, "b.bsp", Bytes(other));
  Put(scratch, In("copies", "a.bsp"), Bytes(sample));
  auto figures = [](const TestLevel& level) {
    return std::to_string(FlagClasses(level)) + " texinfo leaders from " + std::to_string(level.texinfo.size()) +
           ", 0 warnings";
  };

  ProgramRun into = RunProgram(PellixProgram(), {"-d", "out", "a.bsp", "b.bsp"}, InFolder(scratch));
  EXPECT_EQ(into.exit_status, 0);
  EXPECT_EQ(WithoutTime(into.output), std::string(kPellixBanner) + "a.bsp: written " + In("out", "a.bsp") + ": " +
                                          figures(sample) + "\nb.bsp: written " + In("out", "b.bsp") + ": " +
                                          figures(other) + "\n2 levels: 2 written, 0 skipped, 0 failed (T s)\n");
  // The single runs give the bytes that both modes must reach. The inputs in the scratch folder
  // are still unprotected at this point, because the first batch wrote into out, so the in-place
  // batch starts from the same levels.
  const std::string protected_a = SingleRunOutput(PellixProgram(), {}, Bytes(sample), ".bsp");
  const std::string protected_b = SingleRunOutput(PellixProgram(), {}, Bytes(other), ".bsp");
  EXPECT_EQ(Read(scratch, In("out", "a.bsp")), protected_a);
  EXPECT_EQ(Read(scratch, In("out", "b.bsp")), protected_b);

  // Two inputs named a.bsp are accepted here because each is written over itself. With an output
  // folder both would claim out/a.bsp and the batch would be refused.
  ProgramRun in_place = RunProgram(PellixProgram(), {"--in-place", "a.bsp", "b.bsp", In("copies", "a.bsp")},
                                   InFolder(scratch));
  EXPECT_EQ(in_place.exit_status, 0);
  EXPECT_EQ(WithoutTime(in_place.output),
            std::string(kPellixBanner) + "a.bsp: written a.bsp: " + figures(sample) + "\nb.bsp: written b.bsp: " +
                figures(other) + "\n" + In("copies", "a.bsp") + ": written " + In("copies", "a.bsp") + ": " +
                figures(sample) + "\n3 levels: 3 written, 0 skipped, 0 failed (T s)\n");
  EXPECT_EQ(Read(scratch, "a.bsp"), protected_a);
  EXPECT_EQ(Read(scratch, "b.bsp"), protected_b);
  EXPECT_EQ(Read(scratch, In("copies", "a.bsp")), protected_a);
}

// Levels that end in every way a level can: written, with warnings, failed,
// skipped; their order of ending differs with the levels at a time, what is
// printed and written must not.
TEST_F(BatchProgram, OneLevelAtATimeAndEightGiveTheSameBytes) {
  // Index 0 holds the results with one level at a time and index 1 those with eight. Each round
  // has a scratch folder of its own, so the second finds no maps left by the first.
  std::map<std::string, std::string> outputs[2];
  std::string printed[2];
  const char* jobs[2] = {"1", "8"};
  for (int j = 0; j < 2; ++j) {
    ScratchDir scratch;
    for (int i = 0; i < 12; ++i) {
      // The box count falls from 480 for i = 0 to 40 for i = 11, so with eight at a time a later,
      // smaller level can end before an earlier one. The levels for i = 1, 4, 7 and 10 take the
      // variant with a warning instead.
      TestLevel level = i % 3 == 1 ? LevelWithAWarning() : SampleLevelWithBoxes(40 * (12 - i));
      // Names run from l10 to l21, two digits each, so name order is also number order. For i = 7
      // the broken level takes the place of the one just built.
      Put(scratch, In("levels", "l" + std::to_string(10 + i) + ".bsp"), i == 7 ? BrokenLevel() : Bytes(level));
    }
    // l14 is the level for i = 4. Its map exists and the batch runs without -f, so it is the one
    // skipped level: 12 levels less one skipped and one broken leave 10 written.
    Put(scratch, In("maps", "l14.map"), "kept\n");
    ProgramRun run =
        RunProgram(KorvexProgram(), {"-j", jobs[j], "--format=standard", "-d", "maps", "levels"}, InFolder(scratch));
    EXPECT_EQ(run.exit_status, 1);
    printed[j] = WithoutTime(run.output);
    for (const std::string& name : NamesIn(scratch, "maps")) outputs[j][name] = Read(scratch, In("maps", name));
  }
  EXPECT_EQ(printed[0], printed[1]);
  EXPECT_NE(printed[0].find("12 levels: 10 written, 1 skipped, 1 failed (T s)\n"), std::string::npos) << printed[0];
  // Ten written maps and the kept l14.map make 11. The broken l17 has none.
  EXPECT_EQ(outputs[0].size(), 11u);
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(outputs[0]["l14.map"], "kept\n");
}

TEST_F(BatchProgram, NamesBeyondAsciiInEveryPlace) {
  ScratchDir scratch;
  const TestLevel sample = SampleLevel();
  // Together the names hold spaces and characters of two, three and four bytes in UTF-8. The game
  // controller lies beyond the 16-bit range, so in a Windows path it takes two units.
  const std::vector<std::string> names = {"Ström ☃ level", "关卡 地图", "level 🎮 café"};
  std::vector<std::string> arguments = {"-q", "-d", "cartes à jouer"};
  for (const std::string& name : names) {
    Put(scratch, name + ".bsp", Bytes(sample));
    arguments.push_back(name + ".bsp");
  }
  ProgramRun run = RunProgram(KorvexProgram(), arguments, InFolder(scratch));
  EXPECT_EQ(run.exit_status, 0) << run.output;
  std::set<std::string> expected;
  for (const std::string& name : names) expected.insert(name + ".map");
  EXPECT_EQ(NamesIn(scratch, "cartes à jouer"), expected);
  // The inputs have identical bytes, so one map serves as the expected result for each of the
  // names.
  const std::string map = SingleRunOutput(KorvexProgram(), {}, Bytes(sample), ".map");
  for (const std::string& name : names) EXPECT_EQ(Read(scratch, In("cartes à jouer", name + ".map")), map) << name;

  // This run leaves out -q and -f and meets a map that exists, so it prints a line with both the
  // input and the output name, which must come out as the same UTF-8 bytes that were passed in.
  ProgramRun shown = RunProgram(KorvexProgram(), {"-d", "cartes à jouer", names[1] + ".bsp"}, InFolder(scratch));
  EXPECT_EQ(shown.exit_status, 0);
  EXPECT_NE(shown.output.find(names[1] + ".bsp: skipped: " + In("cartes à jouer", names[1] + ".map") + " exists"),
            std::string::npos)
      << shown.output;
}

#ifdef _WIN32
// cmd.exe hands a pattern to the program as it is; the program matches it in
// its folder, ignoring case as the file system does, and a pattern that
// matches nothing is a failed input.
TEST_F(BatchProgram, WindowsPatternsAreMatchedByTheProgram) {
  ScratchDir scratch;
  const TestLevel sample = SampleLevel();
  // The expected order is Two, one, ström: an upper-case letter sorts before the lower-case ones.
  // three.txt must not match *.bsp, and the pattern that matches nothing counts as the fourth
  // level in the closing line.
  Put(scratch, "levels\\one.bsp", Bytes(sample));
  Put(scratch, "levels\\Two.BSP", Bytes(sample));
  Put(scratch, "levels\\three.txt", "no level\n");
  Put(scratch, "levels\\ström.bsp", Bytes(sample));
  const std::string figures = ClassicFigures(sample, 0);
  ProgramRun run = RunProgram(KorvexProgram(), {"-d", "maps", "levels\\*.bsp", "levels\\*.xyz"}, InFolder(scratch));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(WithoutTime(run.output), std::string(kKorvexBanner) + "levels\\Two.BSP: written maps\\Two.map: " +
                                         figures + "\nlevels\\one.bsp: written maps\\one.map: " + figures +
                                         "\nlevels\\ström.bsp: written maps\\ström.map: " + figures +
                                         "\nlevels\\*.xyz: failed: no file matches it\n"
                                         "4 levels: 3 written, 0 skipped, 1 failed (T s)\n");
  EXPECT_EQ(NamesIn(scratch, "maps"), (std::set<std::string>{"Two.map", "one.map", "ström.map"}));

  // The pattern differs from the file name in case and uses ? for one character. The map is still
  // called one.map, after the file found and not after the pattern.
  ProgramRun one = RunProgram(KorvexProgram(), {"-q", "-d", "others", "LEVELS\\?NE.bsp"}, InFolder(scratch));
  EXPECT_EQ(one.exit_status, 0);
  EXPECT_EQ(NamesIn(scratch, "others"), (std::set<std::string>{"one.map"}));
}
#endif

#ifndef _WIN32
// A signal to the batch reaches every level's run; each leaves its output
// old or new, none leaves a temporary file, and the batch ends as the
// signal ends it.
TEST_F(BatchProgram, AnInterruptLeavesEveryOutputOldOrNew) {
  ScratchDir scratch;
  const int kLevels = 30;
  // The levels are large and run one at a time, which leaves time between the first new map and
  // the last for the signal to arrive.
  const std::string level = Bytes(SampleLevelWithBoxes(4000));
  std::set<std::string> expected_names;
  for (int i = 0; i < kLevels; ++i) {
    std::string name = "l" + std::to_string(10 + i);
    Put(scratch, In("levels", name + ".bsp"), level);
    // Each map starts as "old\n". The script's loop compares the first three bytes of l10.map with
    // "old", so it ends once that file has been replaced.
    Put(scratch, In("maps", name + ".map"), "old\n");
    expected_names.insert(name + ".map");
  }
  // Sent once the first level's map is new, while the later ones are not.
  const std::string script =
      ProgramCommand(KorvexProgram()) +
      " -q -f -j 1 --format valve220 -d maps levels > printed.txt 2>&1 &\n"
      "batch=$!\n"
      "while [ \"$(head -c 3 maps/l10.map)\" = old ]; do sleep 0.005; done\n"
      "kill -TERM $batch\n"
      "wait $batch\n"
      "echo $? > status.txt\n";
  Put(scratch, "interrupt.sh", script);
  // The script ends with echo, so a status of 0 says that the script ran to its end and nothing
  // about the batch, whose own status is in status.txt.
  ASSERT_EQ(std::system(("cd '" + scratch.path() + "' && sh interrupt.sh").c_str()), 0);
  // A shell reports a process ended by a signal as 128 plus the signal's number, and SIGTERM is
  // 15, which gives 143.
  EXPECT_EQ(Read(scratch, "status.txt"), "143\n") << Read(scratch, "printed.txt");
  const std::string map = SingleRunOutput(KorvexProgram(), {"--format", "valve220"}, level, ".map");
  int old_ones = 0;
  for (const std::string& name : expected_names) {
    std::string bytes = Read(scratch, In("maps", name));
    if (bytes == "old\n") {
      ++old_ones;
    } else {
      // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print two large
      // maps.
      EXPECT_TRUE(bytes == map) << name << " is neither the old file nor the new map";
    }
  }
  // The two bounds show that the signal came in the middle. With 0 old files the batch had already
  // finished, and with 30 not even the first map had been replaced, so in either case the test
  // would have proved nothing.
  EXPECT_GT(old_ones, 0) << "the batch ended before the interrupt";
  EXPECT_LT(old_ones, kLevels) << "the first map was new before the interrupt";
  EXPECT_EQ(NamesIn(scratch, "maps"), expected_names) << "a temporary file was left";
}
#endif

}  // namespace
