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
};

struct Expected {
  std::vector<std::string> names;
  bool help = false;
  bool quiet = false;
  const char* format = nullptr;  // nullptr: not given
  std::string error;
};

TEST(CommandLine, ReadsOptionsThenNames) {
  const struct {
    std::vector<std::string> words;
    Expected expected;
  } cases[] = {
      {{}, {{}, false, false, nullptr, ""}},
      {{"a.bsp", "b.map"}, {{"a.bsp", "b.map"}, false, false, nullptr, ""}},
      {{"-q", "a.bsp", "b.map"}, {{"a.bsp", "b.map"}, false, true, nullptr, ""}},
      {{"--quiet", "-h", "a.bsp"}, {{"a.bsp"}, true, true, nullptr, ""}},
      // Options stop at the first name, so a later "-q" is a name.
      {{"a.bsp", "-q", "b.map"}, {{"a.bsp", "-q", "b.map"}, false, false, nullptr, ""}},
      // "--" ends the options; "-" alone is a name.
      {{"--", "-x.bsp", "b.map"}, {{"-x.bsp", "b.map"}, false, false, nullptr, ""}},
      {{"-q", "--", "--", "-"}, {{"--", "-"}, false, true, nullptr, ""}},
      {{"a.bsp", "-"}, {{"a.bsp", "-"}, false, false, nullptr, ""}},
      {{"-", "-q"}, {{"-", "-q"}, false, false, nullptr, ""}},
      // A value from the next word or after "=", the last one given counting.
      {{"--format", "old", "a.bsp", "b.map"}, {{"a.bsp", "b.map"}, false, false, "old", ""}},
      {{"--format=new", "a.bsp"}, {{"a.bsp"}, false, false, "new", ""}},
      {{"-f", "x", "--format=y", "a"}, {{"a"}, false, false, "y", ""}},
      {{"--format=", "a"}, {{"a"}, false, false, "", ""}},
      {{"--format", "-q"}, {{}, false, false, "-q", ""}},
      // Errors name the word that is wrong.
      {{"-x", "a.bsp", "b.map"}, {{}, false, false, nullptr, "unknown option -x"}},
      {{"-q", "--frob=1"}, {{}, false, true, nullptr, "unknown option --frob=1"}},
      {{"-qh"}, {{}, false, false, nullptr, "unknown option -qh"}},
      {{"--quiet=yes"}, {{}, false, false, nullptr, "option --quiet takes no value"}},
      {{"--format"}, {{}, false, false, nullptr, "option --format needs a value (NAME)"}},
      {{"-f"}, {{}, false, false, nullptr, "option -f needs a value (NAME)"}},
  };
  for (const auto& test : cases) {
    std::string joined;
    for (const std::string& word : test.words) joined += "[" + word + "]";
    SCOPED_TRACE(joined);
    CommandLine result = ParseCommandLine(kTable, test.words);
    EXPECT_EQ(result.error, test.expected.error);
    if (!test.expected.error.empty()) continue;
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

TEST(CommandLine, HelpLinesShareOneColumn) {
  EXPECT_EQ(OptionHelp(kTable),
            "  -h, --help         print this help and exit\n"
            "  -q, --quiet        print only warnings and errors\n"
            "  -f, --format NAME  write the map in dialect NAME\n");
}

}  // namespace
