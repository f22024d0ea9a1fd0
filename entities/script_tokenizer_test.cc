/*
 * Feeds small texts to the process-wide tokenizer and checks the tokens it yields, the line
 * counter it keeps and what it prints when it stops. Start hands over a text, NextToken moves
 * through it, and the tests read the token and the line from the global tokenizer object. That
 * state outlives a test, so the fixture resets it before and after each one, and tests that loop
 * over a table reset it again for each row. Otherwise the line count of one row would carry into
 * the next.
 */
#include "entities/script_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/captured_output.h"
#include "testing/expected_output.h"

namespace {


// Holds the text for as long as the tokenizer reads it in place.
class ScriptTokenizer : public testing::Test {
 protected:
  void SetUp() override { ResetScriptTokenizer(); }
  void TearDown() override { ResetScriptTokenizer(); }

  void Start(const std::string& text) {
    // The copy has to outlive this call: NextToken goes on reading these bytes, and the argument
    // is often a temporary.
    text_ = text;
    // The length is passed explicitly, so a NUL inside the text does not end it: "a\0b\0" goes in
    // as 4 bytes and gives two tokens.
    StartMemoryScript(text_.data(), static_cast<int32_t>(text_.size()));
  }

  // Every token of the text, read as the start of an entity reads them.
  std::vector<std::string> TokensOf(const std::string& text) {
    Start(text);
    // Each token is copied into a string, because the next read overwrites current_token.
    std::vector<std::string> tokens;
    while (NextToken(true)) tokens.push_back(tokenizer.current_token);
    return tokens;
  }

  std::string text_;
};

using Tokens = std::vector<std::string>;

struct TokenCase {
  const char* name;
  std::string text;
  Tokens tokens;
};

// The rows pin where comment marks count. A semicolon also ends an unquoted token, so "ab;cd ef"
// gives only "ab", while a hash or slashes start a comment only where a token could begin: "a#b"
// and "c//d" stay whole.
TEST_F(ScriptTokenizer, SplitsTextIntoTokens) {
  // The longest token that fits: 1023 characters and the closing NUL fill the 1024 bytes of
  // current_token.
  const std::string long_token(1023, 'x');
  const TokenCase cases[] = {
      {"empty", "", {}},
      {"blanks and comments only", " \t\r\n; semicolon\n# hash\n// slashes\n/* block\n */ \n", {}},
      {"NUL inside the length", std::string("a\0b\0", 4), {"a", "b"}},
      {"empty quoted token", "\"\" x", {"", "x"}},
      {"quoted token keeps what is special elsewhere", "\"a b;c#d//e/*f\ng\\h\\\"", {"a b;c#d//e/*f\ng\\h\\"}},
      {"quote as the last byte", "a \"", {"a", ""}},
      {"unclosed quote runs to the end", "\"a b", {"a b"}},
      {"semicolon ends an unquoted token", "ab;cd ef\ngh", {"ab", "gh"}},
      {"hash and slashes inside an unquoted token", "a#b c//d e/*f g\"h", {"a#b", "c//d", "e/*f", "g\"h"}},
      {"lone slash", "/ a/ /", {"/", "a/", "/"}},
      {"high bytes outside quotes separate", "a\x80" "b\xFF" "c\xA0", {"a", "b", "c"}},
      {"high bytes inside quotes belong", "\"a\x80\xFF" "b\"", {"a\x80\xFF" "b"}},
      {"block comment with a lone star and slash", "a /* 2*3 and a/b */ b", {"a", "b"}},
      {"block comment needs a star-slash after its opener", "/*/ x */ y", {"y"}},
      {"block comment ending the text", "a /**/", {"a"}},
      {"unterminated block comment", "a /* b\nc *", {"a"}},
      {"line comment ending the text", "a ; b", {"a"}},
      {"1023-character token", "a " + long_token + " b", {"a", long_token, "b"}},
      {"1023-character quoted token", "\"" + long_token + "\"", {long_token}},
  };
  for (const TokenCase& test : cases) {
    SCOPED_TRACE(test.name);
    ResetScriptTokenizer();
    EXPECT_EQ(TokensOf(test.text), test.tokens);
  }
}

TEST_F(ScriptTokenizer, StaysExhaustedOnceTheTextIsUsedUp) {
  EXPECT_EQ(TokensOf("a"), Tokens{"a"});
  EXPECT_FALSE(NextToken(true));
  EXPECT_FALSE(NextToken(true));
}

TEST_F(ScriptTokenizer, ValueOnTheSameLineFollowsItsKey) {
  Start("key \t value\nnext");
  ASSERT_TRUE(NextToken(true));
  // Passing false demands a token on the key's own line; the blanks and the tab between the two
  // are no obstacle. The newline after the value is left for the next read, which may cross it.
  ASSERT_TRUE(NextToken(false));
  EXPECT_STREQ(tokenizer.current_token, "value");
  ASSERT_TRUE(NextToken(true));
  EXPECT_STREQ(tokenizer.current_token, "next");
}

struct LineCase {
  const char* name;
  std::string text;  // its last token, "last", stands on the fifth line
  // Shows that the newline after a token is not yet consumed when the token is returned: "a\nb"
  // reads 0 after "a". Newlines inside a quoted token or a comment before it do count, hence 1 and
  // 4.
  int32_t line_after_first_token;
};

TEST_F(ScriptTokenizer, CurrentLineCountsTheNewlinesConsumed) {
  const LineCase cases[] = {
      {"plain lines", "a\nb\nc\nd\nlast", 0},
      {"lines ending in comments", "a ; one\n# two\nb // three\n/* four */\nlast", 0},
      {"block comment over lines", "/* one\ntwo\nthree\nfour\n */ last", 4},
      {"quoted tokens over line ends", "\"a\nb\" c\nd\n\"e\nf\" last", 1},
      {"carriage returns are no line ends", "a\r\nb\r\r\nc\r\nd\r\nlast", 0},
  };
  for (const LineCase& test : cases) {
    SCOPED_TRACE(test.name);
    ResetScriptTokenizer();
    Start(test.text);
    ASSERT_TRUE(NextToken(true));
    EXPECT_EQ(tokenizer.current_line, test.line_after_first_token);
    std::string last = tokenizer.current_token;
    while (NextToken(true)) last = tokenizer.current_token;
    EXPECT_EQ(last, "last");
    // Four newlines precede the fifth line, whether they stood between tokens, in comments or in
    // quotes.
    EXPECT_EQ(tokenizer.current_line, 4);
  }
}

TEST_F(ScriptTokenizer, CurrentLineIsNotResetByANewScript) {
  EXPECT_EQ(TokensOf("first"), Tokens{"first"});
  EXPECT_EQ(tokenizer.current_line, 0);
  Start("a\nb\nc");
  while (NextToken(true)) {
  }
  EXPECT_EQ(tokenizer.current_line, 2);
  // The two newlines of the previous text stay counted, so the first line of this one reads 2, not
  // 0.
  Start("x y");
  ASSERT_TRUE(NextToken(true));
  EXPECT_EQ(tokenizer.current_line, 2);
}

struct StopCase {
  const char* name;
  std::string text;
  const char* reads;  // one letter per NextToken call: t crosses lines, f does not
  // A newline met too soon prints the text after it in quotes, with its blanks and later newlines
  // kept; a comment or the end of the text gives the message alone, through Framed. The line is
  // the one left incomplete, so the newline that ended it is not counted.
  std::string output;
};

TEST_F(ScriptTokenizer, StopsWhenALineEndsTooSoon) {
  const std::string long_rest(300, 'r');
  const StopCase cases[] = {
      {"newline before the value", "key\nvalue", "tf", "Line 0 is incomplete\n'value'\n"},
      {"newline after blanks, on line 3", "a\nb\nkey  \t\n  value }\nmore", "tttf",
       "Line 2 is incomplete\n'  value }\nmore'\n"},
      {"the rest shows at most 255 characters", "key\n" + long_rest, "tf",
       "Line 0 is incomplete\n'" + long_rest.substr(0, 255) + "'\n"},
      {"the rest stops at a NUL byte", std::string("key\nab\0cd", 9), "tf", "Line 0 is incomplete\n'ab'\n"},
      {"the rest stops at the end of the text", "key\n", "tf", "Line 0 is incomplete\n''\n"},
      {"newline after a value", "key value\nnext", "tff", "Line 0 is incomplete\n'next'\n"},
      {"semicolon comment before the value", "key ; value", "tf", Framed("Line 0 is incomplete\n")},
      {"hash comment before the value", "a\nkey # value", "ttf", Framed("Line 1 is incomplete\n")},
      {"line comment before the value", "key // value", "tf", Framed("Line 0 is incomplete\n")},
      {"block comment before the value", "key /* c */ value", "tf", Framed("Line 0 is incomplete\n")},
      {"end of the text before the value", "a\nb\nkey  ", "tttf", Framed("Line 2 is incomplete\n")},
  };
  for (const StopCase& test : cases) {
    SCOPED_TRACE(test.name);
    ResetScriptTokenizer();
    Start(test.text);
    EXPECT_EQ(StdoutOfStop([&] {
                for (const char* read = test.reads; *read != '\0'; ++read) NextToken(*read == 't');
              }),
              test.output);
  }
}

TEST_F(ScriptTokenizer, TokenOf1024CharactersStops) {
  const std::string too_long(1024, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"a\n\n" + too_long, "Token too large on line 2\n"},
      {"\"" + too_long + "\"", "Token too large on line 0\n"},
      {"\"" + std::string(1000, 'x') + "\n\n" + std::string(30, 'x') + "\"", "Token too large on line 2\n"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    ResetScriptTokenizer();
    Start(text);
    EXPECT_EQ(StdoutOfStop([] {
                while (NextToken(true)) {
                }
              }),
              Framed(message));
  }
}

TEST_F(ScriptTokenizer, ResetReturnsToTheStartOfTheProcess) {
  Start("a\nb\nc");
  while (NextToken(true)) {
  }
  // Without a counter that has moved, the check after the reset would pass even if the reset did
  // nothing.
  ASSERT_NE(tokenizer.current_line, 0);
  ResetScriptTokenizer();
  EXPECT_EQ(tokenizer.current_line, 0);
  EXPECT_EQ(tokenizer.current_script, &tokenizer.include_stack[1]);
  EXPECT_STREQ(tokenizer.current_token, "");
  EXPECT_STREQ(tokenizer.include_stack[1].name, "");
  // The text is still held by the fixture, but the reset tokenizer no longer points at it and
  // finds an empty slot.
  EXPECT_FALSE(NextToken(true));
}

}  // namespace
