/*
 * Checks the entity table by feeding it text and comparing the resulting pair lists, or the
 * printed message where the text must stop the run. Text is copied into entdata, as if a level had
 * been loaded, and ParseEntityLump reads it from there. The table, entdata and the tokenizer are
 * global, so the fixture resets them around each test, and loops over cases clear again between
 * cases. The last test takes its text from real levels instead and is skipped where there are
 * none.
 */
#include "entities/entity_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/process_state.h"
#include "common/tracked_memory.h"
#include "entities/script_tokenizer.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "testing/expected_output.h"
#include "testing/real_levels.h"
#include "testing/captured_output.h"

namespace {


using Pairs = std::vector<std::pair<std::string, std::string>>;

// Each entity's pairs in list order.
std::vector<Pairs> TableContents() {
  std::vector<Pairs> contents;
  // Bounded by num_entities, so entries past the current parse are not looked at. The texts are
  // copied into strings and outlive a later clear.
  for (int i = 0; i < num_entities; ++i) {
    Pairs pairs;
    for (const EntityPair* pair = entity_table[i].pairs; pair != nullptr; pair = pair->next_pair) {
      pairs.emplace_back(pair->key_text, pair->value_text);
    }
    contents.push_back(pairs);
  }
  return contents;
}

class EntityTable : public testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }

  // A parse resets num_entities but not the lists, and new pairs go in front of old ones. Without
  // this, a second case would still show the first one's pairs behind its own.
  static void Clear() { ResetProcessState(); }

  // Puts text where a loaded level keeps its entity text, then parses it.
  static void Parse(const std::string& text) {
    // A failure here returns from Parse alone, before the copy could run past entdata.
    ASSERT_LE(text.size(), entdata.size());
    std::memcpy(entdata.data(), text.data(), text.size());
    // The parser is given this size along with the data, so bytes left from a longer earlier text
    // are not part of the script.
    entdata_size = static_cast<int32_t>(text.size());
    ParseEntityLump();
  }

  static std::string StopOf(const std::string& text) {
    return StdoutOfStop([&] { Parse(text); });
  }
};

struct ParseCase {
  const char* name;
  std::string text;
  // In list order, the reverse of the text. An empty outer list means no entities, while {{}}
  // means one entity without pairs.
  std::vector<Pairs> entities;
};

// Braces are recognised by comparing the token's text, so a quoted "{" opens a block too. A brace
// read as a value is never compared, which is why "target" } stores "}" and the block stays open.
TEST_F(EntityTable, BuildsOneEntryPerBlock) {
  const ParseCase cases[] = {
      {"empty text", "", {}},
      {"blanks and comments only", " \n// nothing\n; here\n/* at all */\n", {}},
      {"block with no pairs", "{\n}\n", {{}}},
      {"terminating NUL byte", std::string("{\n}\n\0", 5), {{}}},
      {"pairs in reverse text order", "{\n\"a\" \"1\"\n\"b\" \"2\"\n\"c\" \"3\"\n}",
       {{{"c", "3"}, {"b", "2"}, {"a", "1"}}}},
      {"blocks in text order", "{ classname worldspawn }\n{\nclassname light\n}",
       {{{"classname", "worldspawn"}}, {{"classname", "light"}}}},
      {"a closing brace on the key's line is the value", "{\n\"target\" }\n\"next\" \"v\"\n}",
       {{{"next", "v"}, {"target", "}"}}}},
      {"quoted braces count as braces", "\"{\" k v \"}\"", {{{"k", "v"}}}},
      {"braces inside a quoted value", "{ \"message\" \"{x} }\" }", {{{"message", "{x} }"}}}},
      {"trailing blanks trimmed, leading kept", "{ \"  key \t\" \"  value \x80\xFF \" }",
       {{{"  key", "  value"}}}},
      {"a value of blanks only becomes empty", "{ k \" \x90\r\" \"\" \"\" }", {{{"", ""}, {"k", ""}}}},
  };
  for (const ParseCase& test : cases) {
    SCOPED_TRACE(test.name);
    Clear();
    Parse(test.text);
    EXPECT_EQ(TableContents(), test.entities);
  }
}

// The second origin is put at the head, so the search from the head meets "4 5 6" first. The
// lookup key is neither trimmed nor case-folded, and a missing key gives an empty string, not
// null.
TEST_F(EntityTable, LooksUpTheLastValueOfAKeyExactly) {
  Parse("{\nclassname light\norigin \"1 2 3\"\norigin \"4 5 6\"\n}\n{\n}");
  ASSERT_EQ(num_entities, 2);
  const Entity& light = entity_table[0];
  EXPECT_STREQ(GetEntityValue(light, "origin"), "4 5 6");
  EXPECT_EQ(TableContents()[0], (Pairs{{"origin", "4 5 6"}, {"origin", "1 2 3"}, {"classname", "light"}}));
  EXPECT_STREQ(GetEntityValue(light, "classname"), "light");
  EXPECT_STREQ(GetEntityValue(light, "Origin"), "");
  EXPECT_STREQ(GetEntityValue(light, "origin "), "");
  EXPECT_STREQ(GetEntityValue(light, "angle"), "");
  EXPECT_STREQ(GetEntityValue(entity_table[1], "classname"), "");
}

struct LimitCase {
  const char* name;
  std::string key;
  std::string value;
  bool accepted;
};

// Length is checked before blanks are trimmed: 30 letters and a blank make 31 and are refused,
// although the trimmed key would fit. 29 letters and a blank make 30, pass, and are stored as 29.
TEST_F(EntityTable, LimitsKeysAndValuesAsRead) {
  const std::string k30(30, 'k');
  const std::string v1022(1022, 'v');
  const LimitCase cases[] = {
      {"key of 30", k30, "v", true},
      {"key of 31", k30 + "k", "v", false},
      {"key of 31 ending in a blank", k30 + " ", "v", false},
      {"key of 30 ending in a blank", k30.substr(1) + " ", "v", true},
      {"value of 1022", "k", v1022, true},
      {"value of 1023", "k", v1022 + "v", false},
      {"value of 1023 ending in a blank", "k", v1022 + " ", false},
  };
  for (const LimitCase& test : cases) {
    SCOPED_TRACE(test.name);
    Clear();
    std::string text = "{ \"" + test.key + "\" \"" + test.value + "\" }";
    if (!test.accepted) {
      EXPECT_EQ(StopOf(text), Framed("ParseEpar: token too long"));
      continue;
    }
    Parse(text);
    ASSERT_EQ(num_entities, 1);
    // The stored key has lost its trailing blanks, so the expected one must lose them too. The
    // accepted values end in no blank and are compared as they stand.
    std::string key = test.key;
    while (key.back() == ' ') key.pop_back();
    EXPECT_STREQ(entity_table[0].pairs->key_text, key.c_str());
    EXPECT_STREQ(entity_table[0].pairs->value_text, test.value.c_str());
  }
}

struct StopCase {
  const char* name;
  std::string text;
  // The whole expected output, frame included where there is one: the message for a value on the
  // next line has none.
  std::string output;
};

TEST_F(EntityTable, MalformedTextStops) {
  const std::string not_found = Framed("ParseEntity: { not found");
  const std::string no_close = Framed("ParseEntity: EOF without closing brace");
  const StopCase cases[] = {
      {"text before the first block", "classname worldspawn", not_found},
      {"stray text after the last block", "{\n}\nstray", not_found},
      {"a token that only begins with a brace", "{a }", not_found},
      {"a closing brace first", "}", not_found},
      {"text ends after the opening brace", "{\n", no_close},
      {"text ends after a pair", "{ k v\n", no_close},
      {"a third token on a pair's line takes the brace as its value", "{ k v w }", no_close},
      {"value on the next line", "{\nk\nv }", "Line 1 is incomplete\n'v }'\n"},
      {"comment after the key", "{\nk ; v\n}", Framed("Line 1 is incomplete\n")},
      {"text ends after the key", "{ k", Framed("Line 0 is incomplete\n")},
      {"a token of 1024 characters", "{ k " + std::string(1024, 'x'), std::string(kErrorFrame) +
                                                                     "Token too large on line 0\n\n"},
  };
  for (const StopCase& test : cases) {
    SCOPED_TRACE(test.name);
    // A stop can leave a partly filled entity in the table; clearing releases it, since the entry
    // was counted before its first pair was read.
    Clear();
    EXPECT_EQ(StopOf(test.text), test.output);
  }
}

TEST_F(EntityTable, HoldsAtMost2048Entities) {
  std::string blocks;
  for (int i = 0; i < MAX_MAP_ENTITIES; ++i) blocks += "{ }\n";
  Parse(blocks);
  EXPECT_EQ(num_entities, MAX_MAP_ENTITIES);

  Clear();
  // The 2049th block stops once its "{" is read, before the table is indexed with 2048.
  EXPECT_EQ(StopOf(blocks + "{ }"), Framed("num_entities == MAX_MAP_ENTITIES"));
}

// Bytes from 0x80 up count as blanks because they are negative when signed, so "x\x80\xFF\x01 "
// loses four bytes. 0x7F and "!" (33) lie above 32 and stay.
TEST_F(EntityTable, TrimTrailingSpaceCutsOnlyTrailingBlanks) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc \t\r\n", "abc"},  {"  abc", "  abc"},   {"a b", "a b"},     {"x\x80\xFF\x01 ", "x"},
      {"\x80\xFF \x90", ""},  {"", ""},             {"a\x7F", "a\x7F"}, {"a!", "a!"},
  };
  for (const auto& [text, trimmed] : cases) {
    // Trimming writes NULs in place, so it works on a terminated copy and text stays whole for the
    // failure message.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    TrimTrailingSpace(buffer.data());
    EXPECT_EQ(std::string(buffer.data()), trimmed) << text;
  }
}

TEST_F(EntityTable, ClearReleasesEveryPair) {
  // Only tracked blocks move this count, so the strings and vectors used here do not disturb it. A
  // leaked pair or text would leave it higher after the clear.
  int64_t before = bytes_in_use;
  Parse("{ a 1 b 2 }\n{ c 3 }");
  EXPECT_EQ(num_entities, 2);
  EXPECT_GT(bytes_in_use, before);
  ClearEntityTable();
  EXPECT_EQ(bytes_in_use, before);
  EXPECT_EQ(num_entities, 0);
  EXPECT_EQ(entity_table[0].pairs, nullptr);
  EXPECT_EQ(entity_table[1].pairs, nullptr);
}

// The entity text of real levels: one block per line that holds only "{",
// and the world first.
TEST_F(EntityTable, ParsesTheEntitiesOfRealLevels) {
  const std::vector<std::string> levels = RealLevelPaths();
  if (levels.empty()) GTEST_SKIP() << "no real levels in '" << RealLevelsDir() << "'";
  for (const std::string& path : levels) {
    SCOPED_TRACE(path);
    Clear();
    LoadBSPFile(path.c_str());
    std::istringstream lines(std::string(entdata.data(), static_cast<size_t>(entdata_size)));
    int opening_lines = 0;
    // Counts exact matches from the raw text, without the tokenizer, to give the parser's result
    // an independent check.
    for (std::string line; std::getline(lines, line);) opening_lines += line == "{";
    ParseEntityLump();
    EXPECT_EQ(num_entities, opening_lines);
    EXPECT_STREQ(GetEntityValue(entity_table[0], "classname"), "worldspawn");
    for (int i = 0; i < num_entities; ++i) {
      // A missing key also reads as an empty string, so this requires a classname that is present
      // and not empty.
      EXPECT_STRNE(GetEntityValue(entity_table[i], "classname"), "") << "entity " << i;
    }
  }
}

}  // namespace
