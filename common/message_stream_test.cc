#include "common/message_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/captured_output.h"

namespace {

// Where progress printed now lands: "out", "err" or "" when it is dropped.
std::string WhereProgressGoes() {
  CapturedRun printed = CapturedRunOf([] { PrintProgress("p"); });
  return printed.output == "p" ? "out" : printed.error_output == "p" ? "err" : "";
}

// Each run's settings hold while it lasts, and the ones found before come
// back when it ends, whether it returned or stopped; a run to a file prints
// on standard output even inside one to "-".
TEST(RunMessageSettings, HoldForTheRunAndGiveBackTheEarlierOnes) {
  ASSERT_EQ(WhereProgressGoes(), "out");
  {
    RunMessageSettings to_standard_output(true, false);
    EXPECT_EQ(WhereProgressGoes(), "err");
    EXPECT_EQ(MessageStream(), stderr);
    {
      RunMessageSettings quiet_to_a_file(false, true);
      EXPECT_EQ(WhereProgressGoes(), "");
      EXPECT_EQ(MessageStream(), stdout);
    }
    EXPECT_EQ(WhereProgressGoes(), "err");
    try {
      RunMessageSettings stopped(false, false);
      EXPECT_EQ(WhereProgressGoes(), "out");
      throw 1;
    } catch (int) {
    }
    EXPECT_EQ(WhereProgressGoes(), "err");
  }
  EXPECT_EQ(WhereProgressGoes(), "out");
  EXPECT_EQ(MessageStream(), stdout);
}

}  // namespace
