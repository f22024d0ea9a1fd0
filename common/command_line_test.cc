#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A table like a program's, with one option that takes a value.
constexpr OptionSpec kTable[] = {
    {"-h", "--help", nullptr, "print this help and exit"},
    {"-q", "--quiet", nullptr, "print only warnings and errors"},
    {"-f", "--format", "NAME", "write the map in dialect NAME"},
    {nullptr, "--secret", nullptr, nullptr},
};

constexpr NameSpec kNames = {2, "an input and an output name"};

struct Expected {
  std::vector<std::string> names;
  bool help = false;
  bool quiet = false;
  const char* format = nullptr;  // nullptr: not given
  std::string error;
  std::string names_error;
};

TEST(CommandLine, ReadsOptionsThenNames) {
  const struct {
    std::vector<std::string> words;
    Expected expected;
  } cases[] = {
      {{"a.bsp", "b.map"}, {{"a.bsp", "b.map"}, false, false, nullptr, "", ""}},
      {{"-q", "a.bsp", "b.map"}, {{"a.bsp", "b.map"}, false, true, nullptr, "", ""}},
      {{"--quiet", "-h", "a.bsp", "b"}, {{"a.bsp", "b"}, true, true, nullptr, "", ""}},
      // With the right count, a name that looks like an option is a name.
      {{"a.bsp", "-q"}, {{"a.bsp", "-q"}, false, false, nullptr, "", ""}},
      // "--" ends the options; "-" alone is a name.
      {{"--", "-x.bsp", "b.map"}, {{"-x.bsp", "b.map"}, false, false, nullptr, "", ""}},
      {{"-q", "--", "--", "-"}, {{"--", "-"}, false, true, nullptr, "", ""}},
      {{"a.bsp", "-"}, {{"a.bsp", "-"}, false, false, nullptr, "", ""}},
      {{"-", "-q"}, {{"-", "-q"}, false, false, nullptr, "", ""}},
      // Short flags share a word; one that takes a value ends the word, and
      // takes the rest of it, or else the next word.
      {{"-qh", "a", "b"}, {{"a", "b"}, true, true, nullptr, "", ""}},
      {{"-hq", "-q", "a", "b"}, {{"a", "b"}, true, true, nullptr, "", ""}},
      {{"-qf", "new", "a", "b"}, {{"a", "b"}, false, true, "new", "", ""}},
      {{"-qfnew", "a", "b"}, {{"a", "b"}, false, true, "new", "", ""}},
      {{"-fqh", "a", "b"}, {{"a", "b"}, false, false, "qh", "", ""}},
      {{"-f-q", "a", "b"}, {{"a", "b"}, false, false, "-q", "", ""}},
      // A value from the next word or after "=", the last one given counting.
      {{"--format", "old", "a.bsp", "b.map"}, {{"a.bsp", "b.map"}, false, false, "old", "", ""}},
      {{"--format=new", "a.bsp", "b"}, {{"a.bsp", "b"}, false, false, "new", "", ""}},
      {{"-f", "x", "--format=y", "a", "b"}, {{"a", "b"}, false, false, "y", "", ""}},
      {{"--format=", "a", "b"}, {{"a", "b"}, false, false, "", "", ""}},
      {{"--format", "-q", "a", "b"}, {{"a", "b"}, false, false, "-q", "", ""}},
      {{"--format=a=b", "a", "b"}, {{"a", "b"}, false, false, "a=b", "", ""}},
      // Errors in the options name the word that is wrong.
      {{"-x", "a.bsp", "b.map"}, {{}, false, false, nullptr, "unknown option -x", ""}},
      {{"-q", "--frob=1"}, {{}, false, true, nullptr, "unknown option --frob=1", ""}},
      {{"-qx", "a", "b"}, {{}, false, false, nullptr, "unknown option -x in -qx", ""}},
      {{"-q=x", "a", "b"}, {{}, false, false, nullptr, "unknown option -= in -q=x", ""}},
      {{"-quiet", "a", "b"}, {{}, false, false, nullptr, "unknown option -u in -quiet; did you mean --quiet?", ""}},
      // A misspelling within two edits of a long option that the help lists
      // is named; a hidden one never is.
      {{"--fromat=x", "a", "b"}, {{}, false, false, nullptr, "unknown option --fromat=x; did you mean --format?", ""}},
      {{"--Quiet", "a", "b"}, {{}, false, false, nullptr, "unknown option --Quiet; did you mean --quiet?", ""}},
      {{"--hepl", "a", "b"}, {{}, false, false, nullptr, "unknown option --hepl; did you mean --help?", ""}},
      {{"--formatting", "a", "b"}, {{}, false, false, nullptr, "unknown option --formatting", ""}},
      {{"--secre", "a", "b"}, {{}, false, false, nullptr, "unknown option --secre", ""}},
      {{"-q\xC3\xA9", "a", "b"}, {{}, false, false, nullptr, "unknown option -q\xC3\xA9", ""}},
      {{"--quiet=yes"}, {{}, false, false, nullptr, "option --quiet takes no value", ""}},
      {{"--format"}, {{}, false, false, nullptr, "option --format needs a value (NAME)", ""}},
      {{"-f"}, {{}, false, false, nullptr, "option -f needs a value (NAME)", ""}},
      {{"-qf"}, {{}, false, false, nullptr, "option -f needs a value (NAME)", ""}},
      // A wrong number of names says how many came; the options are read all
      // the same, since --help and --version need no names.
      {{}, {{}, false, false, nullptr, "", "expected an input and an output name, got 0"}},
      {{"-h"}, {{}, true, false, nullptr, "", "expected an input and an output name, got 0"}},
      {{"a.bsp"}, {{"a.bsp"}, false, false, nullptr, "", "expected an input and an output name, got 1"}},
      {{"a", "b", "c"}, {{"a", "b", "c"}, false, false, nullptr, "", "expected an input and an output name, got 3"}},
      // An option among the names, when the count is wrong, is named.
      {{"a", "b", "--quiet"},
       {{"a", "b", "--quiet"}, false, false, nullptr, "", "options come before the file names: --quiet"}},
      {{"-q", "a", "-h", "b"}, {{"a", "-h", "b"}, false, true, nullptr, "", "options come before the file names: -h"}},
      {{"a", "b", "-qh", "--format=x"},
       {{"a", "b", "-qh", "--format=x"}, false, false, nullptr, "", "options come before the file names: -qh"}},
      {{"a", "b", "--format", "x"},
       {{"a", "b", "--format", "x"}, false, false, nullptr, "", "options come before the file names: --format"}},
      // Words that would not read as options are only counted.
      {{"a", "-x.bsp", "c"},
       {{"a", "-x.bsp", "c"}, false, false, nullptr, "", "expected an input and an output name, got 3"}},
      {{"a", "-h.bsp", "c"},
       {{"a", "-h.bsp", "c"}, false, false, nullptr, "", "expected an input and an output name, got 3"}},
      {{"a", "b", "-", "--"},
       {{"a", "b", "-", "--"}, false, false, nullptr, "", "expected an input and an output name, got 4"}},
      // After "--" nothing is an option, so nothing is out of place.
      {{"--", "a", "b", "-q"},
       {{"a", "b", "-q"}, false, false, nullptr, "", "expected an input and an output name, got 3"}},
  };
  for (const auto& test : cases) {
    std::string joined;
    for (const std::string& word : test.words) joined += "[" + word + "]";
    SCOPED_TRACE(joined);
    CommandLine result = ParseCommandLine(kTable, kNames, test.words);
    EXPECT_EQ(result.error, test.expected.error);
    if (!test.expected.error.empty()) continue;
    EXPECT_EQ(result.names_error, test.expected.names_error);
    EXPECT_EQ(result.names, test.expected.names);
    EXPECT_EQ(result.Has("--help"), test.expected.help);
    EXPECT_EQ(result.Has("--quiet"), test.expected.quiet);
    const std::string* format = result.Value("--format");
    ASSERT_EQ(format != nullptr, test.expected.format != nullptr);
    if (format != nullptr) {
      EXPECT_EQ(*format, test.expected.format);
    }
  }
}

// Batch names: any number from the fewest, and an option among them is
// always one given too late.
TEST(CommandLine, NamesFromAFewestCountUp) {
  constexpr NameSpec kSomeNames = {1, "at least one input", true};
  const struct {
    std::vector<std::string> words;
    std::string names_error;
  } cases[] = {
      {{"a"}, ""},
      {{"a", "b", "c"}, ""},
      {{}, "expected at least one input, got 0"},
      {{"a", "-q"}, "options come before the file names: -q"},
      {{"--", "a", "-q"}, ""},
      {{"a", "-x.bsp"}, ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(ParseCommandLine(kTable, kSomeNames, test.words).names_error, test.names_error) << test.words.size();
  }
}

TEST(CommandLine, NearestNameIsWithinTwoEdits) {
  const std::vector<std::string> names = {"classic", "standard", "valve220"};
  const struct {
    const char* given;
    const char* nearest;
  } cases[] = {
      {"valve22", "valve220"}, {"Valve-220", "valve220"}, {"stnadard", "standard"}, {"clasic", "classic"},
      {"vlave220", "valve220"}, {"valve", ""},           {"quake", ""},             {"", ""},
  };
  for (const auto& test : cases) EXPECT_EQ(NearestName(test.given, names), test.nearest) << test.given;
}

TEST(CommandLine, HelpLinesShareOneColumn) {
  EXPECT_EQ(OptionHelp(kTable),
            "  -h, --help         print this help and exit\n"
            "  -q, --quiet        print only warnings and errors\n"
            "  -f, --format NAME  write the map in dialect NAME\n");
}

}  // namespace
