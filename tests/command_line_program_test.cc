// The command line of both programs: slips that must cost no file and report
// failure, and each option, run through the built programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/file_bytes.h"
#include "testing/expected_output.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/target_path.h"
#include "testing/text_mode.h"

namespace fs = std::filesystem;

namespace {

constexpr char kPellixBanner[] =
    "pellix - anti bsp decompiling program version 0.9\n"
    "\n"
    "Keeps one texinfo per set of surface flags for the brush sides of a level.\n"
    "Written by the pellix developers; free to use and share.\n";

// Stands before the reason when a run fails with status 1; the refusals of a mistyped command
// line, with status 2, go without it. It opens with a line end, so even a quiet run's error begins
// with an empty line.
constexpr char kErrorFrame[] = "\n************ ERROR ************\n";

// Built at run time because the text quotes the path of the program, which differs between builds.
// It starts with a line end of its own, so callers add no empty line before it.
std::string PellixSyntax() {
  return "\nSyntax:\n   " + TargetPath(PellixProgram()) +
         " input.bsp output.bsp\n\n Removes texinfo information from input.bsp and writes output.bsp.\n";
}

// Maps each file name to its bytes. Two of these taken before and after a run are equal just when
// no listed file was added, removed or changed, so one comparison covers the whole folder.
std::map<std::string, std::vector<uint8_t>> FolderContents(const std::string& folder) {
  std::map<std::string, std::vector<uint8_t>> contents;
  for (const std::string& name : FilesIn(folder)) contents[name] = ReadFileBytes((fs::path(folder) / name).string());
  return contents;
}

// The programs run inside the scratch folder, so the tests pass short names and can expect them
// back in the messages exactly as typed.
RunOptions In(const ScratchDir& scratch) {
  RunOptions options;
  options.working_directory = scratch.path();
  return options;
}

// The sample level as level.bsp, and an earlier map and level beside it.
void WriteStartingFiles(const ScratchDir& scratch) {
  // The two levels are valid inputs, while out.map and out.bsp hold short texts that neither
  // program would write. A run that writes to one of them in spite of a refusal therefore shows up
  // as a change.
  WriteFileBytes(scratch.Path("level.bsp"), BuildLevelFile(SampleLevel()));
  WriteFileBytes(scratch.Path("other.bsp"), BuildLevelFile(SampleLevel()));
  WriteFileText(scratch.Path("out.map"), "earlier map\n");
  WriteFileText(scratch.Path("out.bsp"), "earlier level\n");
}

// Says which kind of link.bsp, if any, the table test creates for a case before the program runs.
enum class Link { kNone, kSymbolic, kHard };

// Only a file that begins as a level does, with the magic word and this
// version, is refused as korvex's output; any other file is replaced.
TEST(CommandLineSlips, OnlyALevelIsRefusedAsTheMap) {
  // The same bytes serve as the input and, whole or cut short, as the file found at the output
  // name. The eight-byte case shows that the start of the file decides and that the rest need not
  // be a valid level.
  std::vector<uint8_t> level = BuildLevelFile(SampleLevel());
  LevelLayout other_version;
  other_version.version = 37;
  const struct {
    const char* what;
    std::vector<uint8_t> earlier;  // empty: no file before the run
    bool refused;
  } cases[] = {
      {"a new file", {}, false},
      {"an earlier map", {'o', 'l', 'd', '\n'}, false},
      {"a level", level, true},
      {"the first eight bytes of a level", std::vector<uint8_t>(level.begin(), level.begin() + 8), true},
      {"the magic word alone", std::vector<uint8_t>(level.begin(), level.begin() + 4), false},
      {"a level of another version", BuildLevelFile(SampleLevel(), other_version), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("level.bsp"), level);
    // An empty vector stands for no file at all, so the case of an empty file that already exists
    // is not covered by this table.
    if (!test.earlier.empty()) WriteFileBytes(scratch.Path("out.bsp"), test.earlier);
    ProgramRun run = RunProgram(KorvexProgram(), {"-q", "level.bsp", "out.bsp"}, In(scratch));
    // A refusal ends with status 1 and not 2, because the command line itself is well formed and
    // the obstacle is the file it names.
    EXPECT_EQ(run.exit_status, test.refused ? 1 : 0) << run.output;
    if (test.refused) {
      // A refused run must leave the earlier file byte for byte as it was.
      EXPECT_EQ(ReadFileBytes(scratch.Path("out.bsp")), test.earlier);
    } else {
      // A map begins with the opening brace of its first entity. It is read as text, so on Windows
      // the stored "\r\n" compares equal to "\n", and a wrong kind of line end adds a failure of
      // its own.
      EXPECT_EQ(ReadTextModeFile(scratch.Path("out.bsp")).substr(0, 2), "{\n");
    }
  }
}

TEST(CommandLineSlips, RefusalsLeaveEveryFileAsItWas) {
  // The parentheses matter: they make the reason a std::string before the banner is put in front.
  // Without them two character arrays would be added, which does not compile.
  auto korvex_usage = [](const std::string& reason) {
    return kKorvexBanner + ("korvex: " + reason + " (see korvex --help)\n\n") + kKorvexSyntax;
  };
  // pellix prints an empty line between its banner and the reason, which korvex does not. The
  // empty line after the reason comes from PellixSyntax.
  auto pellix_usage = [](const std::string& reason) {
    return kPellixBanner + ("\npellix: " + reason + " (see pellix --help)\n") + PellixSyntax();
  };
  // Both names are expected as they were typed, so for "./level.bsp" the message keeps the "./"
  // even though the two names were found to be one file.
  auto same_file = [](const std::string& output, const std::string& input) {
    return std::string(kKorvexBanner) + kErrorFrame + "refusing to write the map over its own input: the output " +
           output + " is the input " + input + "\n";
  };
  // Shared by both programs, each with its own banner in front. It is a framed error with status 1
  // and no usage text follows it.
  const std::string from_standard_input =
      std::string(kErrorFrame) +
      "refusing to read the level from standard input: a level is read whole from a file, so name it\n";
  // One row is one run. The last member has a default, so the rows whose text belongs on standard
  // output leave it out. The output member is compared whole, so a change in the wording of a
  // message has to be made here as well.
  const struct {
    const char* what;
    bool korvex;
    Link link;  // made as link.bsp to level.bsp before the run
    std::vector<std::string> arguments;
    int exit_status;
    std::string output;
    bool on_standard_error = false;  // the output is expected there, not on standard output
  } cases[] = {
      {"same name", true, Link::kNone, {"level.bsp", "level.bsp"}, 1, same_file("level.bsp", "level.bsp")},
      {"same file by another path", true, Link::kNone, {"level.bsp", "./level.bsp"}, 1,
       same_file("./level.bsp", "level.bsp")},
#ifndef _WIN32
      {"symbolic link to the input", true, Link::kSymbolic, {"level.bsp", "link.bsp"}, 1,
       same_file("link.bsp", "level.bsp")},
      {"input through a symbolic link", true, Link::kSymbolic, {"link.bsp", "level.bsp"}, 1,
       same_file("level.bsp", "link.bsp")},
#endif
      {"hard link to the input", true, Link::kHard, {"level.bsp", "link.bsp"}, 1, same_file("link.bsp", "level.bsp")},
      // Two levels dropped on the program: the second is a level, not a map.
      {"another level as the output", true, Link::kNone, {"level.bsp", "other.bsp"}, 1,
       std::string(kKorvexBanner) + kErrorFrame +
           "refusing to replace the level other.bsp with a map: name a map file (korvex level.bsp level.map), or "
           "decompile several levels at once with -d DIR\n"},
      {"another level as the output, from a folder", true, Link::kNone, {"maps/a.b.bsp", "other.bsp"}, 1,
       std::string(kKorvexBanner) + kErrorFrame +
           "refusing to replace the level other.bsp with a map: name a map file (korvex maps/a.b.bsp maps/a.b.map), "
           "or decompile several levels at once with -d DIR\n"},
      {"korvex misspelled option", true, Link::kNone, {"--fromat", "valve220", "level.bsp", "out.map"}, 2,
       korvex_usage("unknown option --fromat; did you mean --format?")},
      {"korvex misspelled format", true, Link::kNone, {"--format=valve22", "level.bsp", "out.map"}, 2,
       korvex_usage("unknown map format \"valve22\"; the formats are classic, standard and valve220; did you mean "
                    "valve220?")},
      {"korvex two formats", true, Link::kNone, {"--format", "standard", "--format=Valve220", "level.bsp", "out.map"},
       2, korvex_usage("--format is given twice, as standard and as Valve220")},
      {"korvex from standard input", true, Link::kNone, {"-", "out.map"}, 1, kKorvexBanner + from_standard_input},
      {"korvex only an option", true, Link::kNone, {"-q"}, 2,
       korvex_usage("expected an input and an output name, got 0")},
      {"korvex one name", true, Link::kNone, {"level.bsp"}, 2,
       korvex_usage("expected an input and an output name, got 1")},
      {"korvex three names", true, Link::kNone, {"level.bsp", "out.map", "extra"}, 2,
       korvex_usage("expected an input and an output name, got 3")},
      {"korvex three names after --", true, Link::kNone, {"--", "level.bsp", "out.map", "-q"}, 2,
       korvex_usage("expected an input and an output name, got 3")},
      {"korvex option after the names", true, Link::kNone, {"level.bsp", "out.map", "--quiet"}, 2,
       korvex_usage("options come before the file names: --quiet")},
      {"korvex grouped options between the names", true, Link::kNone, {"level.bsp", "-qh", "out.map"}, 2,
       korvex_usage("options come before the file names: -qh")},
      {"korvex unknown option", true, Link::kNone, {"-x", "level.bsp", "out.map"}, 2,
       korvex_usage("unknown option -x")},
      {"korvex unknown option in a group", true, Link::kNone, {"-qx", "level.bsp", "out.map"}, 2,
       korvex_usage("unknown option -x in -qx")},
      {"korvex value for a flag", true, Link::kNone, {"--quiet=yes", "level.bsp", "out.map"}, 2,
       korvex_usage("option --quiet takes no value")},
      // Standard output named as the output carries only the output, so the
      // usage text goes to standard error.
      {"korvex one name to standard output", true, Link::kNone, {"-q", "-"}, 2,
       korvex_usage("expected an input and an output name, got 1"), true},
      {"korvex unknown option to standard output", true, Link::kNone, {"--frob", "level.bsp", "-"}, 2,
       korvex_usage("unknown option --frob"), true},
      {"korvex unknown format to standard output", true, Link::kNone, {"--format", "x", "level.bsp", "-"}, 2,
       korvex_usage("unknown map format \"x\"; the formats are classic, standard and valve220"), true},
#ifndef _WIN32
      {"korvex unknown option to /dev/stdout", true, Link::kNone, {"--frob", "level.bsp", "/dev/stdout"}, 2,
       korvex_usage("unknown option --frob"), true},
      {"pellix one name, /dev/stdout", false, Link::kNone, {"-q", "/dev/stdout"}, 2,
       pellix_usage("expected an input and an output name, got 1"), true},
#endif
      {"pellix from standard input", false, Link::kNone, {"-", "out.bsp"}, 1, kPellixBanner + from_standard_input},
      {"pellix one name", false, Link::kNone, {"level.bsp"}, 2,
       pellix_usage("expected an input and an output name, got 1")},
      {"pellix three names", false, Link::kNone, {"level.bsp", "out.bsp", "extra"}, 2,
       pellix_usage("expected an input and an output name, got 3")},
      {"pellix option after the names", false, Link::kNone, {"level.bsp", "out.bsp", "-q"}, 2,
       pellix_usage("options come before the file names: -q")},
      {"pellix unknown option", false, Link::kNone, {"--frob", "level.bsp", "out.bsp"}, 2,
       pellix_usage("unknown option --frob")},
      {"pellix unknown option to standard output", false, Link::kNone, {"-q", "--bogus", "level.bsp", "-"}, 2,
       pellix_usage("unknown option --bogus"), true},
      {"pellix three names to standard output", false, Link::kNone, {"level.bsp", "-", "extra"}, 2,
       pellix_usage("expected an input and an output name, got 3"), true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ScratchDir scratch;
    WriteStartingFiles(scratch);
    // The target of a symbolic link is resolved from the folder that holds the link, so the bare
    // name works whatever the working directory of the test is. A hard link is made from the file
    // itself and needs its full path.
    if (test.link == Link::kSymbolic) fs::create_symlink("level.bsp", scratch.Path("link.bsp"));
    if (test.link == Link::kHard) fs::create_hard_link(scratch.Path("level.bsp"), scratch.Path("link.bsp"));
    // Taken after the link is made, since link.bsp would otherwise count as a file that the run
    // added.
    auto before = FolderContents(scratch.path());
    ProgramRun run = RunProgram(test.korvex ? KorvexProgram() : PellixProgram(), test.arguments, In(scratch));
    // The table expects 1 when the names given cannot be used as asked, and 2 when the command
    // line itself is wrong, as with an unknown option or the wrong number of names.
    EXPECT_EQ(run.exit_status, test.exit_status);
    // The text is expected on one stream and the other must be empty. That matters when the output
    // is "-": a usage text on standard output would reach whatever reads the map or the level.
    EXPECT_EQ(test.on_standard_error ? run.error_output : run.output, test.output);
    EXPECT_EQ(test.on_standard_error ? run.output : run.error_output, "");
    // The comparison includes the inputs, so it covers both an output written too early and an
    // input damaged through a link.
    EXPECT_EQ(FolderContents(scratch.path()), before);
  }
}

TEST(CommandLineSlips, PellixInPlaceIsStillAllowed) {
  ScratchDir scratch;
  WriteStartingFiles(scratch);
  // The copy has to be made first, while level.bsp still holds the unprotected level. It is then
  // the expected result of the run in place.
  ASSERT_EQ(RunProgram(PellixProgram(), {"level.bsp", "copy.bsp"}, In(scratch)).exit_status, 0);
  // Input and output are one file under two spellings, which korvex refuses and pellix accepts.
  ProgramRun run = RunProgram(PellixProgram(), {"level.bsp", "./level.bsp"}, In(scratch));
  EXPECT_EQ(run.exit_status, 0) << run.output;
  // Equal bytes show that writing over the input did not disturb its reading. Had the output been
  // emptied before the level was read, nothing would be left to protect.
  EXPECT_EQ(ReadFileBytes(scratch.Path("level.bsp")), ReadFileBytes(scratch.Path("copy.bsp")));
}

// What each program prints and writes for the sample level without options,
// to hold the runs with options against.
struct PlainRun {
  std::string korvex_output;
  // Held as text, with the target's line ends already turned into "\n", so it can also be compared
  // with a map that arrives on standard output.
  std::string map;
  std::string pellix_output;
  // Held as raw bytes, because a level is binary and has no line ends to translate.
  std::vector<uint8_t> level;
};

// Runs both programs once in a scratch folder of its own and keeps the results after that folder
// is gone, so a test can fill its own folder without finding plain.map or plain.bsp there.
PlainRun RunWithoutOptions() {
  ScratchDir scratch;
  WriteStartingFiles(scratch);
  PlainRun plain;
  ProgramRun korvex = RunProgram(KorvexProgram(), {"level.bsp", "plain.map"}, In(scratch));
  // The function returns a value, so it can record a failure but not stop the test with a fatal
  // assertion.
  EXPECT_EQ(korvex.exit_status, 0);
  plain.korvex_output = korvex.output;
  plain.map = ReadTextModeFile(scratch.Path("plain.map"));
  ProgramRun pellix = RunProgram(PellixProgram(), {"level.bsp", "plain.bsp"}, In(scratch));
  EXPECT_EQ(pellix.exit_status, 0);
  plain.pellix_output = pellix.output;
  plain.level = ReadFileBytes(scratch.Path("plain.bsp"));
  // These last two checks guard the comparisons made later. If the plain run had written an empty
  // map or printed nothing, a run with options that did the same would compare equal and pass.
  EXPECT_FALSE(plain.map.empty());
  EXPECT_NE(plain.pellix_output.find("unique texinfos from"), std::string::npos);
  return plain;
}

TEST(CommandLineOptions, DoubleDashEndsTheOptions) {
  PlainRun plain = RunWithoutOptions();
  ScratchDir scratch;
  // Both names begin with a dash, so without "--" the programs would take -x.bsp for a group of
  // options.
  WriteFileBytes(scratch.Path("-x.bsp"), BuildLevelFile(SampleLevel()));
  ProgramRun korvex = RunProgram(KorvexProgram(), {"--", "-x.bsp", "-y.map"}, In(scratch));
  EXPECT_EQ(korvex.exit_status, 0);
  // The file names differ from those of the plain run and the output is still expected to be
  // equal, so this holds as long as korvex's ordinary messages do not quote the names.
  EXPECT_EQ(korvex.output, plain.korvex_output);
  EXPECT_EQ(ReadTextModeFile(scratch.Path("-y.map")), plain.map);
  // -q stands before "--" and so still counts as an option, which is why the output is empty,
  // while the two names after it are taken as files.
  ProgramRun pellix = RunProgram(PellixProgram(), {"-q", "--", "-x.bsp", "-y.bsp"}, In(scratch));
  EXPECT_EQ(pellix.exit_status, 0);
  EXPECT_EQ(pellix.output, "");
  EXPECT_EQ(ReadFileBytes(scratch.Path("-y.bsp")), plain.level);
}

TEST(CommandLineOptions, HelpAndVersionPrintAndTouchNothing) {
  // In the help the syntax text follows the banner directly, whereas after a refusal the reason
  // and an empty line stand between them. The text is compared whole, so a new option or a changed
  // default has to be entered here too.
  const std::string korvex_help = std::string(kKorvexBanner) + kKorvexSyntax +
                                  "\nOptions, before the two file names (\"--\" ends them):\n"
                                  "  -h, --help            print this help and exit\n"
                                  "  --version             print the version and exit\n"
                                  "  -q, --quiet           print only warnings and errors\n"
                                  "  --no-include          refuse every $include in the level's entity text\n"
                                  "  --format NAME         write the map as classic (the default), standard or valve220\n"
                                  "  --seal                also fill with caulk the solid space the brushes leave open\n"
                                  "  -d, --output-dir DIR  batch: write each input to DIR/NAME.map\n"
                                  "  -f, --force           batch: replace maps that exist (else they are skipped)\n"
                                  "  -j, --jobs N          batch: decompile N levels at a time (default: the processors)\n"
                                  "\nAn output name of \"-\" writes the map to standard output and every message to\n"
                                  "standard error.\n"
                                  "\n"
                                  "Batch mode: korvex [OPTIONS] -d DIR IN... writes each input IN to DIR/NAME.map\n"
                                  "(NAME: its name without the folder and the last suffix; a folder stands for the\n"
                                  ".bsp files in it), several levels at a time. What each level's run prints comes\n"
                                  "together, in input order, each line after \"IN: \", and then one line of:\n"
                                  "  IN: written OUT: B brushes, S sides (L left out), F fillers, W warnings\n"
                                  "  IN: skipped: OUT exists (-f replaces it)\n"
                                  "  IN: failed: REASON\n"
                                  "and a closing line, \"N levels: N written, N skipped, N failed (T s)\". With -q\n"
                                  "only the warnings, the failures and the closing line are printed. The exit\n"
                                  "status is 1 when any level failed.\n";
  // Begins with PellixSyntax, so it contains the path of the program and is put together at run
  // time like the usage texts.
  const std::string pellix_help = kPellixBanner + PellixSyntax() +
                                  "\nOptions, before the two file names (\"--\" ends them):\n"
                                  "  -h, --help            print this help and exit\n"
                                  "  --version             print the version and exit\n"
                                  "  -q, --quiet           print only warnings and errors\n"
                                  "  -d, --output-dir DIR  batch: write each input to DIR/NAME.bsp\n"
                                  "  --in-place            batch: protect each input over itself\n"
                                  "  -f, --force           batch: replace levels that exist in DIR (else they are skipped)\n"
                                  "  -j, --jobs N          batch: protect N levels at a time (default: the processors)\n"
                                  "\nAn output name of \"-\" writes the level to standard output and every message\n"
                                  "to standard error. Input and output may be the same file.\n"
                                  "\n"
                                  "Batch mode: pellix [OPTIONS] -d DIR IN... writes each input IN to DIR/NAME.bsp\n"
                                  "(NAME: its name without the folder and the last suffix; a folder stands for the\n"
                                  ".bsp files in it), and pellix [OPTIONS] --in-place IN... protects each over\n"
                                  "itself, several levels at a time. What each level's run prints comes together,\n"
                                  "in input order, each line after \"IN: \", and then one line of:\n"
                                  "  IN: written OUT: L texinfo leaders from R, W warnings\n"
                                  "  IN: skipped: OUT exists (-f replaces it)\n"
                                  "  IN: failed: REASON\n"
                                  "and a closing line, \"N levels: N written, N skipped, N failed (T s)\". With -q\n"
                                  "only the warnings, the failures and the closing line are printed. The exit\n"
                                  "status is 1 when any level failed.\n";
  // The rows ask for help alone, after another option, inside a group in either order, and with
  // file names present. Help also wins when the number of names would be wrong, as in the pellix
  // row with one name, and it goes to standard output even when the output is "-".
  const struct {
    bool korvex;
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {true, {"-h"}, korvex_help},
      {true, {"--help", "level.bsp", "out.map"}, korvex_help},
      {true, {"-q", "--help"}, korvex_help},
      {true, {"-qh", "level.bsp", "out.map"}, korvex_help},
      {true, {"-hq"}, korvex_help},
      {true, {"--help", "level.bsp", "-"}, korvex_help},
      {true, {"--version"}, "korvex 0.9\n"},
      {true, {"--version", "level.bsp", "out.map"}, "korvex 0.9\n"},
      {false, {"-h"}, pellix_help},
      {false, {"--help", "level.bsp"}, pellix_help},
      {false, {"-qh", "level.bsp", "out.bsp"}, pellix_help},
      {false, {"--version"}, "pellix 0.9\n"},
  };
  for (const auto& test : cases) {
    // The first argument and the program name label a failing row. Rows that share both, such as
    // the two korvex rows for --version, get the same label.
    SCOPED_TRACE(test.arguments[0] + (test.korvex ? " korvex" : " pellix"));
    ScratchDir scratch;
    WriteStartingFiles(scratch);
    // The starting files include out.map and out.bsp, which some rows name as outputs, so the
    // comparison after the run shows that asking for help did not replace them.
    auto before = FolderContents(scratch.path());
    ProgramRun run = RunProgram(test.korvex ? KorvexProgram() : PellixProgram(), test.arguments, In(scratch));
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, test.output);
    EXPECT_EQ(FolderContents(scratch.path()), before);
  }
}

// A level whose extra brush is reached by two brush models, which warns.
std::vector<uint8_t> LevelWithAWarning() {
  // One new brush is given to two new models. The sample's own models are 0 and 1, so the new ones
  // are 2 and 3, the two numbers at the end of the expected warning.
  TestLevel level = SampleLevel();
  // The cast is needed because the braces below do not allow a narrowing conversion from the wider
  // index type.
  auto brush = static_cast<uint16_t>(level.AddBoxBrush({512, 512, 512}, {520, 520, 520}));
  level.AddModel({brush});
  level.AddModel({brush});
  return BuildLevelFile(level);
}

TEST(CommandLineOptions, QuietKeepsOnlyWarningsAndErrors) {
  PlainRun plain = RunWithoutOptions();
  ScratchDir scratch;
  WriteStartingFiles(scratch);
  WriteFileBytes(scratch.Path("warns.bsp"), LevelWithAWarning());
  LevelLayout wrong_version;
  wrong_version.version = 37;
  // An empty level is enough here, as the expected message depends on the version alone.
  WriteFileBytes(scratch.Path("broken.bsp"), BuildLevelFile(TestLevel{}, wrong_version));
  // Brushes are numbered from 0, so the first one added to a sample of 16 has the number 16, which
  // is the sample's count. Taking it from the sample keeps the expected warning right when the
  // sample grows.
  int warned_brush = static_cast<int>(SampleLevel().brushes.size());
  // The rows run in one shared scratch folder, so each has an output name of its own and the files
  // can be examined after the loop.
  const struct {
    bool korvex;
    std::vector<std::string> arguments;
    int exit_status;
    std::string output;
  } cases[] = {
      {true, {"-q", "level.bsp", "quiet.map"}, 0, ""},
      {true, {"--quiet", "warns.bsp", "warns.map"}, 0,
       "Warning: odd, brush " + std::to_string(warned_brush) + ", 2 and 3\n"},
      {true, {"-q", "broken.bsp", "broken.map"}, 1, std::string(kErrorFrame) + "broken.bsp is version 37, not 38\n"},
      {false, {"-q", "level.bsp", "quiet.bsp"}, 0, ""},
      {false, {"--quiet", "broken.bsp", "broken.bsp.out"}, 1,
       std::string(kErrorFrame) + "broken.bsp is version 37, not 38\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.arguments[1]);
    ProgramRun run = RunProgram(test.korvex ? KorvexProgram() : PellixProgram(), test.arguments, In(scratch));
    EXPECT_EQ(run.exit_status, test.exit_status);
    EXPECT_EQ(run.output, test.output);
  }
  // Quiet may change what is printed but not what is written, so both outputs must equal those of
  // the plain runs.
  EXPECT_EQ(ReadTextModeFile(scratch.Path("quiet.map")), plain.map);
  EXPECT_EQ(ReadFileBytes(scratch.Path("quiet.bsp")), plain.level);
  // The failed run must not leave an empty or partial map under the name it was given.
  EXPECT_FALSE(fs::exists(scratch.Path("broken.map")));
}

TEST(CommandLineOptions, DashWritesTheOutputToStandardOutput) {
  PlainRun plain = RunWithoutOptions();
  ScratchDir scratch;
  WriteStartingFiles(scratch);
  // Compared after the four runs below, so a file named "-" or a temporary file left in the folder
  // by one of them would be noticed.
  auto before = FolderContents(scratch.path());

  ProgramRun korvex = RunProgram(KorvexProgram(), {"level.bsp", "-"}, In(scratch));
  EXPECT_EQ(korvex.exit_status, 0);
  // Standard output must hold the map and nothing else, because a single message line in it would
  // corrupt what a pipe receives.
  EXPECT_EQ(korvex.output, plain.map);
  // The messages are the same as in a plain run and have merely moved to standard error.
  EXPECT_EQ(korvex.error_output, plain.korvex_output);

  ProgramRun quiet = RunProgram(KorvexProgram(), {"-q", "level.bsp", "-"}, In(scratch));
  EXPECT_EQ(quiet.exit_status, 0);
  EXPECT_EQ(quiet.output, plain.map);
  EXPECT_EQ(quiet.error_output, "");

  // A level is binary, so this run asks for its output as raw bytes. The map runs above compare
  // text and do without it.
  RunOptions binary = In(scratch);
  binary.binary_output = true;
  ProgramRun pellix = RunProgram(PellixProgram(), {"level.bsp", "-"}, binary);
  EXPECT_EQ(pellix.exit_status, 0);
  // The captured output is a std::string, so it is copied into a byte vector to match the type of
  // the plain level.
  EXPECT_EQ(std::vector<uint8_t>(pellix.output.begin(), pellix.output.end()), plain.level);
  EXPECT_EQ(pellix.error_output, plain.pellix_output);

  // A failure sends its message to standard error and nothing down the pipe.
  ProgramRun failed = RunProgram(KorvexProgram(), {"-q", "out.map", "-"}, In(scratch));
  // The input, out.map, holds the text "earlier map", which is not a level, so the run fails while
  // reading and before there is a map to send.
  EXPECT_EQ(failed.exit_status, 1);
  EXPECT_EQ(failed.output, "");
  EXPECT_NE(failed.error_output.find(kErrorFrame), std::string::npos) << failed.error_output;

  EXPECT_EQ(FolderContents(scratch.path()), before);
}

#ifndef _WIN32
// Standard output appended to the level itself would add the map to its end.
TEST(CommandLineSlips, StandardOutputSentToTheInputIsRefused) {
  ScratchDir scratch;
  WriteStartingFiles(scratch);
  auto before = FolderContents(scratch.path());
  // The prefix stands before the program's command, so the inner sh receives the program as $0 and
  // its arguments as $@. Because of exec the program takes the shell's place, and the exit status
  // checked below is korvex's own.
  RunOptions appending = In(scratch);
  // The inner redirection comes last, so it wins over the runner's own.
  appending.shell_prefix = "sh -c 'exec \"$0\" \"$@\" >> level.bsp' ";
  ProgramRun run = RunProgram(KorvexProgram(), {"-q", "level.bsp", "-"}, appending);
  EXPECT_EQ(run.exit_status, 1);
  // The output is named "-", so no file name on the command line matches the input. The program
  // has to recognise that its open standard output is the file level.bsp.
  EXPECT_EQ(run.error_output, std::string(kErrorFrame) + "refusing to write the map over its own input: standard output is level.bsp\n");
  // The redirection alone opens level.bsp for appending without changing it, so any difference
  // here would be bytes that the program wrote.
  EXPECT_EQ(FolderContents(scratch.path()), before);
}

// The shell's file size limit makes writes to the scratch file behind "-"
// fail; its signal is ignored, so the program sees the error and names the
// folder the scratch file was in.
TEST(CommandLineOptions, DashWriteFailureNamesTheScratchFile) {
  ScratchDir scratch;
  // Written by the test process itself, so the size limit set below for the programs does not
  // apply to these files.
  WriteStartingFiles(scratch);
  // The limit of 4 blocks means 2 or 4 KiB, depending on the shell's block size. The sample's map
  // and its protected level both have to be larger than that for the write to fail, which matters
  // if the sample is ever made smaller. TMPDIR points to this test's folder, so a scratch file
  // left behind would be found there.
  RunOptions limited = In(scratch);
  limited.shell_prefix = "ulimit -f 4 && trap '' XFSZ && TMPDIR=" + scratch.path() + " && export TMPDIR && ";
  for (bool korvex : {true, false}) {
    SCOPED_TRACE(korvex ? "korvex" : "pellix");
    // Taken again for each program, so a file left by the first would not be blamed on the second.
    std::vector<std::string> before = FilesIn(scratch.path());
    ProgramRun run = RunProgram(korvex ? KorvexProgram() : PellixProgram(), {"-q", "level.bsp", "-"}, limited);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.error_output,
              Framed("Error writing -: the scratch file in " + scratch.path() + " could not be written"));
    // The output is gathered in the scratch file first, so when that fails nothing has gone to
    // standard output, not even the part that did fit.
    EXPECT_EQ(run.output, "");
    // The scratch file must be removed on the failure path too.
    EXPECT_EQ(FilesIn(scratch.path()), before);
  }
}
#endif

TEST(CommandLineOptions, NoIncludeRefusesEveryInclude) {
  ScratchDir scratch;
  TestLevel level = SampleLevel();
  // The $include stands after a complete entity, so the level's own text is sound and the two runs
  // below differ by whether the include is followed.
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n$include lights.txt\n";
  WriteFileBytes(scratch.Path("level.bsp"), BuildLevelFile(level));
  // Lies in the working directory of the runs, where the bare name in the level's text is found.
  WriteFileText(scratch.Path("lights.txt"), "{\n\"classname\" \"light\"\n}\n");

  ProgramRun allowed = RunProgram(KorvexProgram(), {"-q", "level.bsp", "allowed.map"}, In(scratch));
  EXPECT_EQ(allowed.exit_status, 0);
  EXPECT_EQ(allowed.output, "") << "quiet runs print no entering and returning lines";
  // The light entity occurs in lights.txt and not in the entity text above, so finding it in the
  // map shows that the include was read.
  EXPECT_NE(ReadTextModeFile(scratch.Path("allowed.map")).find("\"classname\" \"light\""), std::string::npos);

  ProgramRun refused = RunProgram(KorvexProgram(), {"--no-include", "level.bsp", "refused.map"}, In(scratch));
  EXPECT_EQ(refused.exit_status, 1);
  // The run is not quiet, so the banner and the loading line come before the error. Their presence
  // shows that the refusal arises while the level is being loaded and not from the command line,
  // which fits status 1.
  EXPECT_EQ(refused.output, std::string(kKorvexBanner) + "--- LoadBSPFile ---\n" + kErrorFrame +
                                "PushScriptFile: refusing to include lights.txt: includes are turned off\n");
  // The error comes before the map is written, so no output file may exist.
  EXPECT_FALSE(fs::exists(scratch.Path("refused.map")));
}

}  // namespace
