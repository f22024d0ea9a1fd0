// "$include" in the tokenizer: included files read in place, the include
// stack, and the names that may not be included.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/tracked_memory.h"
#include "entities/script_tokenizer.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/open_descriptors.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// The tests feed text from memory to the script tokenizer, let it pull in files written to a
// scratch folder, and compare the tokens and the printed progress or stop message with what is
// expected. A text goes through Start to StartMemoryScript, then NextToken runs until it returns
// false or stops the program. Inputs that should finish are captured with StdoutOf, mostly through
// ReadAll; those that should stop are captured with StdoutOfStop. The tokenizer is one global
// object, so the fixture resets it around each test, and tests reset it between cases that must
// not share open files or include counts.
constexpr char kRefusal[] = ": an included file must lie inside the working directory\n";

// Runs each test in a fresh working folder "work" inside a scratch folder, so
// that relative names resolve there and the scratch folder is "outside".
class ScriptIncludes : public testing::Test {
 protected:
  void SetUp() override {
    // StartMemoryScript does not clear the count of included files or their byte total. Without
    // this reset, includes from an earlier test would count against the limits of this one.
    ResetScriptTokenizer();
    saved_directory_ = fs::current_path();
    fs::create_directory(scratch_.Path("work"));
    fs::current_path(scratch_.Path("work"));
  }
  void TearDown() override {
    ResetScriptTokenizer();
    // The current directory belongs to the whole process. Left unrestored, it would stay inside
    // this test's scratch folder, and the next SetUp would save that as the place to return to.
    fs::current_path(saved_directory_);
  }

  static void WriteFile(const std::string& name, const std::string& text) {
    fs::path path(name);
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    WriteFileText(name, text);
  }

  // The tokenizer keeps pointers into the text instead of copying it, so the copy in text_ has to
  // outlive all reading. A second Start replaces that copy and rewinds to slot 1, but does not
  // release included files that are still open.
  void Start(const std::string& text) {
    text_ = text;
    StartMemoryScript(text_.data(), static_cast<int32_t>(text_.size()));
  }

  struct Reading {
    std::vector<std::string> tokens;
    std::string output;
  };

  // Each token is copied as it arrives because NextToken overwrites the same buffer every time.
  // Suited only to texts that run to their end; a text expected to stop the program goes through
  // StdoutOfStop.
  Reading ReadAll(const std::string& text) {
    Start(text);
    Reading reading;
    reading.output = StdoutOf([&] {
      while (NextToken(true)) reading.tokens.push_back(tokenizer.current_token);
    });
    return reading;
  }

  ScratchDir scratch_;
  fs::path saved_directory_;
  std::string text_;
};

using Tokens = std::vector<std::string>;

struct IncludeCase {
  const char* name;
  std::string text;
  Tokens tokens;
  std::string output;
};

TEST_F(ScriptIncludes, IncludedTokensAppearInPlace) {
  WriteFile("inc.txt", "x\ny");
  WriteFile("empty.txt", "");
  WriteFile("comments.txt", "; nothing\n/* here */");
  WriteFile("sub/inc.txt", "s");
  // Only a component that is exactly ".." counts as leaving the directory. "..inc" is five
  // characters long, so it is an ordinary file name, both here and below "sub".
  WriteFile("..inc", "d");
  WriteFile("sub/..inc", "e");
  WriteFile("names.txt", "inc.txt\n");
  // The end of input is recognised by the script's name. When this file runs out, EndScript takes
  // it for the starting text and reports the input as used up, so the "b" after the directive is
  // never read. Its text is still held then, and the next reset releases it.
  WriteFile("memory buffer", "m");
  const std::string round_trip = "entering inc.txt\nreturning to memory buffer\n";
  const IncludeCase cases[] = {
      {"plain", "a $include inc.txt b", {"a", "x", "y", "b"}, round_trip},
      {"quoted directive and name", "a \"$include\" \"inc.txt\" b", {"a", "x", "y", "b"}, round_trip},
      {"directive that ends the text", "a\n$include inc.txt", {"a", "x", "y"}, round_trip},
      {"empty file", "a $include empty.txt b", {"a", "b"}, "entering empty.txt\nreturning to memory buffer\n"},
      {"file of comments only", "$include comments.txt b", {"b"},
       "entering comments.txt\nreturning to memory buffer\n"},
      {"names with dots that stay inside", "$include sub/inc.txt $include ./inc.txt $include ..inc $include sub/..inc",
       {"s", "x", "y", "d", "e"},
       "entering sub/inc.txt\nreturning to memory buffer\nentering ./inc.txt\nreturning to memory buffer\n"
       "entering ..inc\nreturning to memory buffer\nentering sub/..inc\nreturning to memory buffer\n"},
      {"name taken from an included file", "$include $include names.txt", {"x", "y"},
       "entering names.txt\nentering inc.txt\nreturning to names.txt\nreturning to memory buffer\n"},
      {"file named memory buffer ends the input", "a $include \"memory buffer\" b", {"a", "m"},
       "entering memory buffer\n"},
  };
  for (const IncludeCase& test : cases) {
    SCOPED_TRACE(test.name);
    ResetScriptTokenizer();
    Reading reading = ReadAll(test.text);
    EXPECT_EQ(reading.tokens, test.tokens);
    EXPECT_EQ(reading.output, test.output);
  }
}

TEST_F(ScriptIncludes, LineNumbersFollowTheScriptBeingRead) {
  // Pushing a file leaves current_line alone, so "x" still reports the includer's 1. The file's
  // own counter starts at 1, and each newline reports the counter before raising it: the three
  // newlines after "x" give 1, 2 and 3, so "y" reports 3.
  WriteFile("inc.txt", "x\n\n\ny\n");
  Start("a\n$include inc.txt b\nc");
  std::vector<std::pair<std::string, int32_t>> seen;
  StdoutOf([&] {
    while (NextToken(true)) seen.emplace_back(tokenizer.current_token, tokenizer.current_line);
  });
  // After the file returns, the line reads the includer's own counter, one
  // more than the newlines it has consumed.
  const std::vector<std::pair<std::string, int32_t>> expected = {{"a", 0}, {"x", 1}, {"y", 3}, {"b", 2}, {"c", 2}};
  EXPECT_EQ(seen, expected);
}

// The memory text sits in slot 1 and f1.txt to f6.txt take slots 2 to 7, the last one. The depth
// check is the first thing PushScriptFile does, so the seventh file stops the run without an
// "entering f7.txt" line.
TEST_F(ScriptIncludes, SixNestedFilesWorkAndASeventhStops) {
  std::string entering;
  for (int i = 1; i <= 5; ++i) {
    WriteFile("f" + std::to_string(i) + ".txt", "$include f" + std::to_string(i + 1) + ".txt");
    entering += "entering f" + std::to_string(i) + ".txt\n";
  }
  entering += "entering f6.txt\n";

  WriteFile("f6.txt", "deep");
  Reading reading = ReadAll("$include f1.txt after");
  EXPECT_EQ(reading.tokens, (Tokens{"deep", "after"}));
  EXPECT_EQ(reading.output, entering +
                                "returning to f5.txt\nreturning to f4.txt\nreturning to f3.txt\n"
                                "returning to f2.txt\nreturning to f1.txt\nreturning to memory buffer\n");

  ResetScriptTokenizer();
  WriteFile("f6.txt", "$include f7.txt");
  WriteFile("f7.txt", "deeper");
  Start("$include f1.txt");
  EXPECT_EQ(StdoutOfStop([] { NextToken(true); }),
            entering + kErrorFrame + "script file exceeded MAX_INCLUDES\n");
}

struct StopCase {
  const char* name;
  std::string text;
  std::string output;
};

// The rule belongs to the text it was started with: a text whose includes are
// refused stops at its first one, and the next text may include again.
TEST_F(ScriptIncludes, RefusedIncludesStopOnlyTheTextStartedSo) {
  WriteFile("inc.txt", "x");
  text_ = "a $include inc.txt b";
  // Called directly because Start has no way to pass an include rule. The text still has to live
  // in text_, as the tokenizer only borrows it.
  StartMemoryScript(text_.data(), static_cast<int32_t>(text_.size()), IncludeRule::kRefused);
  EXPECT_EQ(StdoutOfStop([] {
              while (NextToken(true)) {
              }
            }),
            std::string(kErrorFrame) + "PushScriptFile: refusing to include inc.txt: includes are turned off\n");
  // No reset comes in between: StartMemoryScript sets the rule anew for each text, and that alone
  // must turn includes on again.
  Reading reading = ReadAll("a $include inc.txt b");
  EXPECT_EQ(reading.tokens, (Tokens{"a", "x", "b"}));
  EXPECT_EQ(reading.output, "entering inc.txt\nreturning to memory buffer\n");
}

TEST_F(ScriptIncludes, NamesOutsideTheWorkingDirectoryAreRefusedBeforeOpening) {
  WriteFileText(scratch_.Path("outside.txt"), "secret");
  WriteFile("inc.txt", "x");
  // The check looks at the spelling alone and treats both slashes as separators on every platform.
  // "sub\..\inc.txt" would lead back to a file inside the folder, yet it is refused for its ".."
  // component; "z:" is refused for a letter followed by a colon.
  const char* refused[] = {
      "/etc/passwd", "\\etc\\passwd", "C:\\boot.ini", "c:outside.txt", "z:", "..", "../outside.txt",
      "..\\outside.txt", "sub/../../outside.txt", "sub\\..\\inc.txt", "sub/..", "./../outside.txt",
  };
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    ResetScriptTokenizer();
    Start(std::string("a $include \"") + name + "\" b");
    EXPECT_EQ(StdoutOfStop([] {
                while (NextToken(true)) {
                }
              }),
              std::string(kErrorFrame) + "PushScriptFile: refusing to include " + name + kRefusal);
  }
}

#ifndef _WIN32
// Level archives can carry links and special files: none of them is read, and
// a pipe is turned away without waiting for a writer.
TEST_F(ScriptIncludes, LinksAndSpecialFilesAreRefusedWithoutReading) {
  WriteFileText(scratch_.Path("netrc"), "machine example login me password secret");
  fs::create_directory(scratch_.Path("elsewhere"));
  WriteFileText(scratch_.Path("elsewhere/inc.txt"), "outside");
  WriteFile("inc.txt", "inside");
  fs::create_symlink("../netrc", "textures.inc");
  fs::create_symlink("inc.txt", "alias.txt");
  fs::create_symlink("../elsewhere", "linked");
  fs::create_directory("sub");
  fs::create_symlink("../inc.txt", "sub/up.txt");
  ASSERT_EQ(mkfifo("pipe", 0644), 0);
  // These names all pass the spelling check, so the refusal comes from OpenIncludedFile. Links are
  // refused at whichever step they appear, even when they point back inside, as alias.txt and
  // sub/up.txt do. The pipe and the folders do open, but fail the test for a regular file; the
  // empty last component of "sub/" is opened as ".".
  const char* refused[] = {"textures.inc", "alias.txt", "linked/inc.txt", "sub/up.txt", "pipe", "sub", "sub/", "."};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    ResetScriptTokenizer();
    Start(std::string("a $include ") + name + " b");
    EXPECT_EQ(StdoutOfStop([] {
                while (NextToken(true)) {
                }
              }),
              std::string(kErrorFrame) + "PushScriptFile: refusing to include " + name + kRefusal);
  }
  ResetScriptTokenizer();
  // Empty and "." components before the last are skipped, so this opens inc.txt straight from the
  // working directory.
  EXPECT_EQ(ReadAll("$include .//inc.txt").tokens, Tokens{"inside"});
}

TEST_F(ScriptIncludes, TheRunsIncludedTextIsLimitedBeforeItIsRead) {
  for (const char* name : {"half1", "half2", "one", "huge"}) WriteFile(name, "");
  // The two halves are 33554432 bytes each and together use the limit exactly, which is allowed.
  // That leaves 0 bytes, so even the single byte of "one" is too much.
  fs::resize_file("half1", MAX_INCLUDED_BYTES / 2);
  fs::resize_file("half2", MAX_INCLUDED_BYTES / 2);
  fs::resize_file("one", 1);
  fs::resize_file("huge", int64_t{1} << 30);
  const std::string limit =
      ": one run may include at most 67108864 bytes of text (MAX_INCLUDED_BYTES, 64 MiB)\n";
  Start("$include half1 $include half2 $include one");
  EXPECT_EQ(StdoutOfStop([] {
              while (NextToken(true)) {
              }
            }),
            "entering half1\nreturning to memory buffer\nentering half2\nreturning to memory buffer\n" +
                std::string(kErrorFrame) + "PushScriptFile: refusing to include one" + limit);
  ResetScriptTokenizer();
  int32_t before = bytes_in_use;
  Start("$include huge");
  EXPECT_EQ(StdoutOfStop([] { NextToken(true); }),
            std::string(kErrorFrame) + "PushScriptFile: refusing to include huge" + limit);
  // The size is known from the open file before any memory is taken for its text, so refusing 1
  // GiB must leave the tracked byte count unchanged.
  EXPECT_EQ(bytes_in_use, before);
}
#endif

TEST_F(ScriptIncludes, BrokenDirectivesStop) {
  const StopCase cases[] = {
      {"name on the next line", "$include\ninc.txt", "Line 0 is incomplete\n'inc.txt'\n"},
      {"no name before the end", "a\n$include ", Framed("Line 1 is incomplete\n")},
      {"comment instead of a name", "$include ; inc.txt", Framed("Line 0 is incomplete\n")},
      {"missing file", "$include missing.txt",
       Framed(std::string("Error opening missing.txt: ") + std::strerror(ENOENT))},
  };
  for (const StopCase& test : cases) {
    SCOPED_TRACE(test.name);
    ResetScriptTokenizer();
    Start(test.text);
    EXPECT_EQ(StdoutOfStop([] {
                while (NextToken(true)) {
                }
              }),
              test.output);
  }
}

// A recursive reader would need one stack frame per directive here; one
// more than the run's limit stops before its file is opened.
TEST_F(ScriptIncludes, LongRunsOfDirectivesKeepTheStackFlat) {
  WriteFile("empty.txt", "");
  std::string text;
  // The count is compared before it is raised, so exactly 4096 includes succeed and the 4097th,
  // added below, is refused.
  for (int i = 0; i < MAX_INCLUDE_DIRECTIVES; ++i) text += "$include empty.txt\n";
  Reading reading = ReadAll(text + "end");
  EXPECT_EQ(reading.tokens, Tokens{"end"});
  const std::string round_trip = "entering empty.txt\nreturning to memory buffer\n";
  EXPECT_EQ(reading.output.size(), MAX_INCLUDE_DIRECTIVES * round_trip.size());

  ResetScriptTokenizer();
  Start(text + "$include empty.txt end");
  std::string output = StdoutOfStop([] {
    while (NextToken(true)) {
    }
  });
  const std::string stop = std::string(kErrorFrame) +
                           "PushScriptFile: refusing to include empty.txt: one run may include at most 4096 files "
                           "(MAX_INCLUDE_DIRECTIVES)\n";
  // Compared without cutting the text, which a death test child that skips
  // the stop would have to do on a short placeholder.
  EXPECT_EQ(output.size(), MAX_INCLUDE_DIRECTIVES * round_trip.size() + stop.size());
  // Checks only the tail of the output. The size comparison keeps the subtraction from wrapping
  // around when the output is shorter than the stop message.
  EXPECT_EQ(output.compare(output.size() < stop.size() ? 0 : output.size() - stop.size(), std::string::npos, stop), 0)
      << output.substr(0, 200);

  // Each directive waits for a name from the one after it on the same line.
  ResetScriptTokenizer();
  text.clear();
  // A million names are awaited when "empty.txt" arrives and satisfies one of them. The file is
  // entered with 999999 still awaited, and its end counts as a broken line, so the run stops there
  // without returning to the memory text.
  for (int i = 0; i < 1000000; ++i) text += "$include ";
  Start(text + "empty.txt");
  EXPECT_EQ(StdoutOfStop([] { NextToken(true); }),
            std::string("entering empty.txt\n") + kErrorFrame + "Line 0 is incomplete\n\n");
}

TEST_F(ScriptIncludes, ResetReleasesTheFilesStillOpen) {
  WriteFile("f1.txt", "$include f2.txt");
  WriteFile("f2.txt", "x y");
  int64_t before = bytes_in_use;
  Start("$include f1.txt");
  bool token_read = false;
  EXPECT_EQ(StdoutOf([&] { token_read = NextToken(true); }), "entering f1.txt\nentering f2.txt\n");
  ASSERT_TRUE(token_read);
  // The memory text is in slot 1, f1.txt in slot 2 and f2.txt in slot 3. Reading stopped after
  // "x", so both files still hold their text when the reset comes.
  EXPECT_EQ(tokenizer.current_script, &tokenizer.include_stack[3]);
  EXPECT_GT(bytes_in_use, before);
  ResetScriptTokenizer();
  EXPECT_EQ(bytes_in_use, before);
  EXPECT_EQ(tokenizer.current_script, &tokenizer.include_stack[1]);
  EXPECT_EQ(tokenizer.include_stack[3].text, nullptr);
  // After a reset, slot 1 has no text and its cursor already stands at its end, so reading reports
  // the end of input instead of touching the old text.
  EXPECT_FALSE(NextToken(true));
}

// A stop inside LoadOpenedFile, after the file is open, must close it and
// release what was allocated: hundreds of stops in one process leave the
// descriptors and the tracked byte count where they were.
TEST_F(ScriptIncludes, StopsInsideAnIncludedFileLeakNothing) {
  fs::create_directory("folder");
  WriteFile("huge.txt", "");
  fs::resize_file("huge.txt", 2147483647);  // sparse: no disk space used
  const struct {
    const char* name;
    const char* text;
    std::string message;
  } cases[] = {
      {"a folder", "$include folder",
       "PushScriptFile: refusing to include folder: an included file must lie inside the working directory"},
      {"a file of 2 GiB", "$include huge.txt",
       "PushScriptFile: refusing to include huge.txt: one run may include at most 67108864 bytes of text "
       "(MAX_INCLUDED_BYTES, 64 MiB)"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    int descriptors_before = OpenDescriptorFigure();
    int64_t bytes_before = bytes_in_use;
    // One leaked descriptor or buffer per stop would add up to 300, far too many to miss in the
    // comparisons after the loop.
    for (int run = 0; run < 300; ++run) {
      ResetScriptTokenizer();
      Start(test.text);
      std::string output = StdoutOfStop([] { NextToken(true); });
      if (output != kErrorFrame + test.message + "\n") {
        ADD_FAILURE() << "run " << run << " printed:\n" << output;
        // One wrong message is enough to fail the case; going on would repeat the same failure up
        // to 300 times.
        break;
      }
    }
    EXPECT_EQ(OpenDescriptorFigure(), descriptors_before);
    EXPECT_EQ(bytes_in_use, bytes_before);
  }
}

}  // namespace
