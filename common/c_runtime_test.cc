// The tools' output is byte-exact on every target, so the C runtime must print
// numbers the C99 way and long double must be the extended type that the
// arithmetic is written for. These tests pin both down on each build.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"

namespace {

struct PrintCase {
  const char* format;
  double value;
  const char* text;
};

// The Windows runtime's own printf writes "1e-005" and rounds halves away
// from zero; C99 wants a two-digit exponent and the exact decimal value.
const PrintCase kPrintCases[] = {
    {"%g", 1e-5, "1e-05"},
    {"%g", 1e100, "1e+100"},
    {"%g", 123456789.0, "1.23457e+08"},
    {"%g", 0.0001, "0.0001"},
    {"%g", -0.0, "-0"},
    {"%g", 1.0 / 3.0, "0.333333"},
    {"%6.3f", 12.3456, "12.346"},
    {"%.0f", 2.5, "2"},
    {"%.2f", 0.125, "0.12"},
    {"%.20g", 0.1, "0.10000000000000000555"},
};

TEST(CRuntime, FormatsDoublesInTheC99Form) {
  for (const PrintCase& test : kPrintCases) {
    char text[64];
    std::snprintf(text, sizeof text, test.format, test.value);
    EXPECT_EQ(std::string(text), test.text) << test.format;
  }
}

// Streams go through a different entry point of the runtime than strings.
TEST(CRuntime, PrintsDoublesToAStreamInTheC99Form) {
  ScratchDir scratch;
  std::string path = scratch.Path("numbers.txt");
  std::string expected;
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  ASSERT_NE(stream, nullptr);
  for (const PrintCase& test : kPrintCases) {
    std::fprintf(stream, test.format, test.value);
    std::fputc(' ', stream);
    expected += std::string(test.text) + " ";
  }
  std::fclose(stream);
  EXPECT_EQ(ReadFileText(path), expected);
}

TEST(CRuntime, LongDoubleIsTheTargetsExtendedType) {
#if defined(__x86_64__)
  // Linux and Windows alike: the 80-bit x87 type, 64 significand bits.
  EXPECT_EQ(std::numeric_limits<long double>::digits, 64);
#elif defined(__s390x__)
  // IBM Z: the 128-bit IEEE type, 113 significand bits, so results carried in
  // long double can differ from the x86-64 ones in their last places.
  EXPECT_EQ(std::numeric_limits<long double>::digits, 113);
#endif
  // The arithmetic must run at that precision too: Windows starts threads with
  // the x87 unit rounding to 53 bits, which would make it a double in disguise.
  volatile long double one = 1;
  volatile long double epsilon = std::numeric_limits<long double>::epsilon();
  long double sum = one + epsilon;
  EXPECT_GT(sum, one);
  EXPECT_LT(std::numeric_limits<long double>::epsilon(), std::numeric_limits<double>::epsilon());
}

}  // namespace
