/*
 * Checks the reader against small texts written out by hand: a table of texts with the pairs they
 * must yield, a lookup among repeated keys, and texts that must throw. Cases on both sides of the
 * length limits pin down where those limits lie.
 */
#include "testing/entity_text.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct ReadCase {
  const char* name;
  std::string text;
  std::vector<Pairs> entities;
};

// The text with a NUL passes its length, 11, because a std::string made from the bare literal
// would end at the NUL, right after the brace. In the case with bytes from 0x80, the quoted value
// keeps 0xE9 and 0x80 until trimming takes both off, which leaves v.
const ReadCase kReadCases[] = {
    {"empty", "", {}},
    {"blanks and comments only", " \n; a\n# b\n// c\n/* d\n e */\n", {}},
    {"pairs in text order", "{\n\"b\" \"2\"\n\"a\" \"1\"\n}\n{\n}\n", {{{"b", "2"}, {"a", "1"}}, {}}},
    {"unquoted tokens", "{ classname worldspawn }", {{{"classname", "worldspawn"}}}},
    {"trailing blanks trimmed, leading kept", "{\n\"key \" \"  value \t\"\n}", {{{"key", "  value"}}}},
    {"a semicolon ends an unquoted token", "{\nkey value;comment\n}", {{{"key", "value"}}}},
    {"comment openers inside tokens", "{\n\"a;b\" x#y//z\n}", {{{"a;b", "x#y//z"}}}},
    {"a quoted value holds a line end", "{\n\"k\" \"one\ntwo\"\n\"l\" \"3\"\n}", {{{"k", "one\ntwo"}, {"l", "3"}}}},
    {"bytes from 0x80 separate tokens and are trimmed",
     "{\n\"k\"\x80\"v\xe9\x80\"\n}",
     {{{"k", "v"}}}},
    {"a brace as a value", "{\n\"k\" }\n}", {{{"k", "}"}}}},
    {"a quoted brace is a brace", "\"{\" \"k\" \"v\" \"}\"", {{{"k", "v"}}}},
    {"a NUL inside the text is a blank", std::string("{\0\"k\" \"v\" }", 11), {{{"k", "v"}}}},
    {"block comments between pairs", "{ /* one\n two */ \"k\" \"v\" }", {{{"k", "v"}}}},
};

TEST(ReadEntityText, ReadsBlocksOfPairsByTheTextsRules) {
  for (const ReadCase& test : kReadCases) {
    SCOPED_TRACE(test.name);
    std::vector<TextEntity> read = ReadEntityText(test.text);
    // ASSERT leaves the test at once on a mismatch, which keeps the loop below from indexing past
    // the expected entities.
    ASSERT_EQ(read.size(), test.entities.size());
    for (size_t e = 0; e < read.size(); ++e) EXPECT_EQ(read[e].pairs, test.entities[e]);
  }
}

TEST(ReadEntityText, ALookupFindsTheLastPairOfAKey) {
  std::vector<TextEntity> read = ReadEntityText("{\n\"k\" \"first\"\n\"k\" \"second\"\n}");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Value("k"), "second");
  // Keys are compared byte for byte, so the capital letter finds nothing.
  EXPECT_EQ(read[0].Value("K"), "");
}

TEST(ReadEntityText, TextsThatARunStopsOnThrow) {
  const std::pair<const char*, std::string> cases[] = {
      {"a value on the next line", "{\n\"k\"\n\"v\"\n}"},
      {"a comment before the value", "{\n\"k\" // v\n}"},
      {"the text ends after a key", "{\n\"k\""},
      {"the text ends inside a block", "{\n\"k\" \"v\"\n"},
      {"stray text", "x"},
      {"a key of 31 characters", "{\n\"" + std::string(31, 'k') + "\" \"v\"\n}"},
      {"a value of 1023 characters", "{\n\"k\" \"" + std::string(1023, 'v') + "\"\n}"},
      {"an include", "$include other.txt\n"},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_THROW(ReadEntityText(text), std::runtime_error) << name;
  }
  // The longest key and value allowed, 30 and 1022 bytes, show that the cases above fail for their
  // one extra byte.
  EXPECT_NO_THROW(ReadEntityText("{\n\"" + std::string(30, 'k') + "\" \"" + std::string(1022, 'v') + "\"\n}"));
}

}  // namespace
