#include "testing/text_mode.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"

namespace {

struct TextCase {
  const char* name;
  std::string text;
  std::string windows_bytes;
};

// A progress line ends in "\r" and may be followed by a line end, so "\r\n"
// in the text is stored on Windows as "\r\r\n" and must read back as "\r\n".
const TextCase kCases[] = {
    {"empty", "", ""},
    {"no line end", "{", "{"},
    {"lines", "{\n\"classname\" \"worldspawn\"\n}\n", "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n"},
    {"empty lines", "\n\n", "\r\n\r\n"},
    {"progress line then line end", "1 of 2\r\n", "1 of 2\r\r\n"},
    {"progress lines", "1\r2\r\n", "1\r2\r\r\n"},
    {"last line unterminated", "a\nb", "a\r\nb"},
};

TEST(TextMode, StoredBytesAndTextMapBothWaysOnThisTarget) {
  for (const TextCase& test : kCases) {
    SCOPED_TRACE(test.name);
    const std::string& bytes = kTextModeWritesCrLf ? test.windows_bytes : test.text;
    EXPECT_EQ(TextModeBytes(test.text), bytes);
    EXPECT_EQ(TextOfTextModeBytes(bytes), test.text);
    EXPECT_TRUE(HasTextModeLineEnds(bytes));
  }
}

// The helpers must describe what this target's C runtime really does with a
// file opened as the map file is, with mode "wt".
TEST(TextMode, MatchesWhatATextModeStreamWrites) {
  ScratchDir scratch;
  for (const TextCase& test : kCases) {
    SCOPED_TRACE(test.name);
    std::string path = scratch.Path("out.map");
    std::FILE* stream = std::fopen(path.c_str(), "wt");
    ASSERT_NE(stream, nullptr);
    std::fputs(test.text.c_str(), stream);
    std::fclose(stream);
    EXPECT_EQ(ReadFileText(path), TextModeBytes(test.text));
    EXPECT_EQ(ReadTextModeFile(path), test.text);
  }
}

TEST(TextMode, OnWindowsABareLineFeedIsNamedByItsLine) {
  testing::AssertionResult result = HasTextModeLineEnds("a\r\nb\nc\n");
  if (kTextModeWritesCrLf) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::string(result.message()),
              "line 2 ends in a bare \"\\n\" at byte 4, which a text-mode stream on Windows never writes");
    EXPECT_FALSE(HasTextModeLineEnds("\n"));
  } else {
    EXPECT_TRUE(result);
  }
}

TEST(TextMode, ReadingAFileWithABareLineFeedFailsOnWindows) {
  ScratchDir scratch;
  std::string path = scratch.Path("binary.map");
  WriteFileText(path, "{\n}\n");
  if (kTextModeWritesCrLf) {
    EXPECT_NONFATAL_FAILURE(ReadTextModeFile(path), "line 1 ends in a bare");
  } else {
    EXPECT_EQ(ReadTextModeFile(path), "{\n}\n");
  }
}

}  // namespace
