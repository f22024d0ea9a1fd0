/*
 * Each test provokes a stop inside StdoutOfStop and compares the whole captured text, so a lost
 * frame, a doubled message or a hook run out of order shows.
 */
#include "common/fatal_error.h"

#include <gtest/gtest.h>

#include "common/file_access.h"
#include "testing/captured_output.h"
#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"

namespace {

TEST(FatalError, FramesTheMessageAndExitsWithStatusOne) {
  EXPECT_EQ(StdoutOfStop([] { FatalError("LoadBSPFile: %s", "odd lump size"); }),
            "\n************ ERROR ************\nLoadBSPFile: odd lump size\n");
}

// The message's own newline and the one FatalError adds both appear.
TEST(FatalError, MessageEndingInNewlineLeavesAnEmptyLine) {
  EXPECT_EQ(StdoutOfStop([] { FatalError("Line %i is incomplete\n", 4); }),
            "\n************ ERROR ************\nLine 4 is incomplete\n\n");
}

TEST(FatalError, ShortReadPrintsExactlyFiftyOneBytes) {
  ScratchDir scratch;
  std::string path = scratch.Path("three.bin");
  WriteFileText(path, "abc");
  std::string output = StdoutOfStop([&] {
    OwnedStream stream(OpenForReading(path.c_str()));
    char buffer[8];
    // Four bytes asked of a three-byte file make fread come up short.
    ReadExactly(stream.get(), buffer, 4);
  });
  EXPECT_EQ(output, "\n************ ERROR ************\nFile read failure\n");
  // The frame takes 33 bytes with its two newlines, and the message 18 with the one added: 51.
  EXPECT_EQ(output.size(), 51u);
}


TEST(FatalError, RunsTheRegisteredCleanupBeforeExiting) {
  std::string output = StdoutOfStop([] {
    SetFatalCleanup([] { std::fputs("cleanup\n", stdout); });
    FatalError("stop");
  });
  EXPECT_EQ(output, "\n************ ERROR ************\nstop\ncleanup\n");
}

// The cleanup may itself fail (no memory left to name a file, say): that
// ends the cleanup alone, and the stop under way keeps its one message.
TEST(FatalError, AFatalErrorInsideTheCleanupEndsOnlyTheCleanup) {
  std::string output = StdoutOfStop([] {
    SetFatalCleanup([] {
      std::fputs("cleanup\n", stdout);
      FatalError("inside the cleanup");
    });
    FatalError("stop");
  });
  EXPECT_EQ(output, "\n************ ERROR ************\nstop\ncleanup\n");
  // Shows that the first stop used up its hook and left nothing set that would silence a later
  // one.
  EXPECT_EQ(StdoutOfStop([] { FatalError("the next stop"); }), "\n************ ERROR ************\nthe next stop\n");
}

}  // namespace
