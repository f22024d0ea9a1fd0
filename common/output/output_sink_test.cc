/*
 * Checks WriteExactly on streams that no OutputFile owns: a scratch file read back byte for byte,
 * and a device that refuses data, where the run must stop.
 */
#include "common/output/output_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/captured_output.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"

namespace {

TEST(OutputSink, WriteExactlyWritesEveryByte) {
  ScratchDir scratch;
  std::string path = scratch.Path("out");
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  OutputSink sink(stream);
  // The 5 bytes include the NUL inside the literal; a write that stopped there would leave only 3.
  sink.WriteExactly("abc\0d", 5);
  // WriteExactly leaves the bytes buffered and the sink never closes its stream, so this must come
  // before the read.
  std::fclose(stream);
  EXPECT_EQ(ReadFileText(path), std::string("abc\0d", 5));
}

// Unbuffered, so that the device's refusal meets the write itself.
TEST(OutputSink, AShortWriteEndsTheRun) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this host has no /dev/full";
  std::FILE* stream = std::fopen("/dev/full", "wb");
  ASSERT_NE(stream, nullptr);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  OutputSink sink(stream);
  EXPECT_EQ(StdoutOfStop([&] { sink.WriteExactly("abc", 3); }), Framed("File write failure"));
  std::fclose(stream);
}

}  // namespace
