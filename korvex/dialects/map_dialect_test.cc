#include "korvex/dialects/map_dialect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "korvex/dialects/dialect_writer.h"
#include "korvex/dialects/map_line.h"
#include "testing/run_program.h"

namespace {

std::set<std::string> ListedNames(bool only_for_compilers = false) {
  std::set<std::string> names;
  for (const MapDialect* dialect : MapDialects()) {
    if (!only_for_compilers || dialect->for_compilers) names.insert(dialect->name);
  }
  return names;
}

TEST(MapDialectNamed, KnowsTheListedNamesExactly) {
  const std::pair<const char*, bool> cases[] = {{"classic", true},   {"standard", true}, {"valve220", true},
                                                {"Valve220", false}, {"valve", false},   {"", false},
                                                {"standard ", false}};
  for (const auto& [name, known] : cases) {
    const MapDialect* dialect = MapDialectNamed(name);
    EXPECT_EQ(dialect != nullptr, known) << name;
    if (dialect != nullptr) {
      EXPECT_STREQ(dialect->name, name);
    }
  }
  for (const MapDialect* listed : MapDialects()) EXPECT_EQ(MapDialectNamed(listed->name), listed) << listed->name;
  EXPECT_EQ(ListedNames().size(), MapDialects().size()) << "two dialects share a name";
  EXPECT_STREQ(DefaultMapDialect().name, "classic");
}

TEST(MapDialectNames, JoinTheListAsTheMessagesPrintIt) {
  EXPECT_EQ(AllMapDialectNames(), "classic, standard and valve220");
  EXPECT_EQ(MapDialectChoices(), "classic (the default), standard or valve220");
  EXPECT_EQ(ForCompilersFormatOptions(), "--format standard or --format valve220");
  EXPECT_EQ(EveryProjectionFormatOptions(), "--format valve220");
}

// What each dialect's writer says, written out here: a side of the origin
// cube on the plane x = 16 moved by the origin (8, 16, 24), and the world's
// first pairs. A row whose writer is another dialect's fails here.
struct WriterCase {
  const char* name;
  const char* origin_side;
  const char* world_pairs_first;
  bool drops_mapversion;
};

const WriterCase kWriterCases[] = {
    {"classic", "(24 -8192 8192) (24 8192 8192) (24 8192 -8192) e1u1/origin 0 0 0 1 1\n", "", false},
    {"standard", "( 24 -8192 8192 ) ( 24 8192 8192 ) ( 24 8192 -8192 ) e1u1/origin 0 0 0 1 1 16777216 0 0\n", "",
     true},
    {"valve220",
     "( 24 -8192 8192 ) ( 24 8192 8192 ) ( 24 8192 -8192 ) e1u1/origin [ 0 1 0 0 ] [ 0 0 -1 0 ] 0 1 1 16777216 0 0\n",
     "\"mapversion\" \"220\"\n", true},
};

TEST(MakeDialectWriter, EachListedDialectMakesItsOwnWriter) {
  std::set<std::string> cased;
  for (const WriterCase& test : kWriterCases) {
    SCOPED_TRACE(test.name);
    cased.insert(test.name);
    const MapDialect* dialect = MapDialectNamed(test.name);
    ASSERT_NE(dialect, nullptr) << "a case for a dialect that is not listed";
    std::unique_ptr<DialectWriter> writer = MakeDialectWriter(*dialect);
    ASSERT_NE(writer, nullptr);
    writer->Prepare(false);
    MapLine line;
    writer->AppendOriginSide(line, {{1, 0, 0}, 16, 0}, {8, 16, 24});
    EXPECT_EQ(std::string(line.data(), line.size()), test.origin_side);
    EXPECT_STREQ(writer->WorldPairsFirst(), test.world_pairs_first);
    EXPECT_EQ(writer->DropsWorldPair("mapversion"), test.drops_mapversion);
    EXPECT_FALSE(writer->DropsWorldPair("message"));
    writer->Finish(0);
  }
  EXPECT_EQ(cased, ListedNames()) << "every listed dialect needs its case here";
}

// The manual page is written by hand, in sections, each item of a list
// starting with ".It".
struct ManualPage {
  std::string Section(const std::string& name) const {
    size_t start = text.find("\n.Sh " + name + "\n");
    if (start == std::string::npos) return "";
    size_t end = text.find("\n.Sh ", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  // The item of a section whose ".It" line begins with head, up to the next
  // item or the end of its list.
  std::string Item(const std::string& section_name, const std::string& head) const {
    std::string within = Section(section_name);
    size_t start = within.find("\n.It " + head);
    if (start == std::string::npos) return "";
    size_t end = std::min(within.find("\n.It ", start + 1), within.find("\n.El", start + 1));
    return within.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  std::string text;
};

ManualPage ReadManualPage() {
  std::ifstream page(KORVEX_MANUAL_PAGE);
  std::ostringstream text;
  text << page.rdbuf();
  return {text.str()};
}

// Every word that follows a "Cm" (a command modifier, as a dialect's name is
// set) in the macro lines of text.
std::set<std::string> CommandModifiers(const std::string& text) {
  std::set<std::string> names;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '.') continue;
    std::istringstream words(line);
    std::string word;
    bool after_cm = false;
    while (words >> word) {
      if (after_cm) names.insert(word);
      after_cm = word == "Cm" || word == ".Cm";
    }
  }
  return names;
}

// The words of text, split at blanks, commas and parentheses.
std::set<std::string> WordsOf(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == ',' || c == '(' || c == ')') {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// The lists a reader finds: the items of the FORMATS section, the names in
// the --format option, the dialects --seal goes with, and the help's line
// for --format must each name every dialect that belongs there.
TEST(MapDialectNames, TheManualPageAndTheHelpNameEveryDialect) {
  ManualPage page = ReadManualPage();
  ASSERT_FALSE(page.text.empty()) << KORVEX_MANUAL_PAGE;
  std::set<std::string> items;
  std::istringstream formats(page.Section("FORMATS"));
  std::string line;
  bool in_list = false;
  while (std::getline(formats, line)) {
    if (line.rfind(".Bl ", 0) == 0) in_list = true;
    if (!in_list) continue;
    if (line.rfind(".El", 0) == 0) break;
    if (line.rfind(".It Cm ", 0) == 0) items.insert(line.substr(7));
  }
  EXPECT_EQ(items, ListedNames()) << "the FORMATS list";
  EXPECT_EQ(CommandModifiers(page.Item("OPTIONS", "Fl -format")), ListedNames()) << "the --format option";
  EXPECT_EQ(CommandModifiers(page.Item("OPTIONS", "Fl -seal")), ListedNames(true)) << "the --seal option";

  ProgramRun help = RunProgram(KorvexProgram(), {"--help"});
  ASSERT_EQ(help.exit_status, 0);
  size_t format_line = help.output.find("  --format NAME  ");
  ASSERT_NE(format_line, std::string::npos) << help.output;
  std::string help_line = help.output.substr(format_line, help.output.find('\n', format_line) - format_line);
  std::set<std::string> words = WordsOf(help_line);
  for (const MapDialect* dialect : MapDialects()) {
    EXPECT_EQ(words.count(dialect->name), 1u) << dialect->name << " in " << help_line;
  }
  EXPECT_NE(help_line.find(std::string(DefaultMapDialect().name) + " (the default)"), std::string::npos) << help_line;
}

}  // namespace
