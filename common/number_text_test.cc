#include "common/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "testing/random.h"

namespace {

std::string General(double value) {
  char text[kGeneralTextMax];
  return std::string(text, FormatGeneral(text, value));
}

// The C library's text, except that a NaN keeps its sign as the C99 form
// "[-]nan" has it: the Windows runtime drops the sign, and the map text must
// read the same on every platform.
std::string Printf(const char* format, double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The values that decide between the two forms, round at the sixth digit, or
// have no ordinary decimal form at all.
std::vector<double> EdgeValues() {
  std::vector<double> values = {0.0,
                                -0.0,
                                1,
                                -1,
                                0.5,
                                8192,
                                -8192,
                                63.996,
                                64.004,
                                2.995,
                                -2.995,
                                0.0001,
                                0.00009999995,
                                0.000099999949,
                                1e-5,
                                999999,
                                999999.5,
                                999999.4,
                                1e6,
                                123456.5,  // an exact tie at the sixth digit
                                1234565,   // another exact tie
                                1234575,
                                2.5e-5,
                                0.125,
                                1.0000005,
                                3.141592653589793,
                                -180,
                                -29,
                                1e100,
                                -1e-100,
                                1.7976931348623157e308,
                                2.2250738585072014e-308,
                                4.9406564584124654e-324,
                                1e-310,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN()};
  for (int exponent = -12; exponent <= 12; ++exponent) {
    double power = std::pow(10.0, exponent);
    for (double mantissa : {1.0, 9.999995, 9.9999949, 5.0, 1.5, 2.25}) values.push_back(mantissa * power);
  }
  return values;
}

TEST(FormatGeneral, MatchesPrintfOnEdgeValues) {
  for (double value : EdgeValues()) {
    EXPECT_EQ(General(value), Printf("%g", value)) << "bits " << std::bit_cast<uint64_t>(value);
    EXPECT_EQ(General(-value), Printf("%g", -value)) << "bits " << std::bit_cast<uint64_t>(-value);
  }
}

// Floats widened to double are what the map writer prints: every exponent,
// random mantissas, and a sweep of values near whole numbers.
TEST(FormatGeneral, MatchesPrintfOnManyFloats) {
  Random random(2026);
  for (int i = 0; i < 400000; ++i) {
    uint32_t bits = random.Next();
    double value = static_cast<double>(std::bit_cast<float>(bits));
    ASSERT_EQ(General(value), Printf("%g", value)) << "float bits " << bits;
  }
  for (int whole = -9000; whole <= 9000; whole += 7) {
    for (float offset : {-0.01f, -0.004f, 0.0f, 0.004f, 0.3333333f, 0.5f}) {
      double value = static_cast<double>(static_cast<float>(whole) + offset);
      ASSERT_EQ(General(value), Printf("%g", value)) << value;
    }
  }
}

TEST(FormatGeneral, MatchesPrintfOnManyDoubles) {
  Random random(38);
  for (int i = 0; i < 200000; ++i) {
    double value = std::bit_cast<double>(random.Next64());
    ASSERT_EQ(General(value), Printf("%g", value)) << "bits " << std::bit_cast<uint64_t>(value);
  }
}

// The range that is printed without an exponent, densely: random mantissas
// at every binary exponent from below 1e-4 to above 1e6.
TEST(FormatGeneral, MatchesPrintfAcrossTheFixedRange) {
  Random random(512);
  for (int exponent = -16; exponent <= 22; ++exponent) {
    for (int i = 0; i < 20000; ++i) {
      double value = std::ldexp(1.0 + static_cast<double>(random.Next64() >> 12) / 4503599627370496.0, exponent);
      ASSERT_EQ(General(value), Printf("%g", value)) << "bits " << std::bit_cast<uint64_t>(value);
      ASSERT_EQ(General(-value), Printf("%g", -value)) << "bits " << std::bit_cast<uint64_t>(value);
    }
  }
  // Values one unit in the last place either side of every six-digit rounding
  // boundary that a float can come near.
  for (double boundary : {0.000099999950000000004, 0.99999950000000004, 9.9999950000000004, 99999.95, 999999.5,
                          0.00012345650000000001, 1.2345650000000001, 123.4565, 0.5000005, 2.5000005}) {
    for (double value = std::nextafter(boundary, 0.0), step = 0; step < 3; ++step, value = std::nextafter(value, 2e6)) {
      ASSERT_EQ(General(value), Printf("%g", value)) << "bits " << std::bit_cast<uint64_t>(value);
    }
  }
}

#ifndef _WIN32
TEST(FormatGeneral, NanSignIsTheCLibrarysHere) {
  double nan = std::numeric_limits<double>::quiet_NaN();
  char text[32];
  std::snprintf(text, sizeof text, "%g %g", nan, -nan);
  EXPECT_EQ(General(nan) + " " + General(-nan), text);
}
#endif

std::string Shortest(double value) {
  char text[kShortestTextMax];
  return std::string(text, FormatShortest(text, value));
}

// The text must read back as the very same double, and no text with fewer
// significant digits may do so: "%.*g" with one digit less than were written
// must read back as a different value. A whole number is written in plain
// digits when that is no longer than the exponent form, and those digits are
// exact rather than fewest, so only the round trip holds for it.
testing::AssertionResult IsShortestRoundTrip(double value) {
  std::string text = Shortest(value);
  double read_back = std::strtod(text.c_str(), nullptr);
  if (std::bit_cast<uint64_t>(read_back) != std::bit_cast<uint64_t>(value == 0 ? 0.0 : value)) {
    return testing::AssertionFailure() << text << " reads back as " << read_back;
  }
  std::string digits;
  for (char c : text.substr(0, text.find('e'))) {
    if (c >= '0' && c <= '9') digits += c;
  }
  digits.erase(0, digits.find_first_not_of('0'));
  digits.erase(digits.find_last_not_of('0') + 1);
  bool plain_whole = text.find_first_of(".e") == std::string::npos;
  if (!plain_whole && digits.size() > 1) {
    char shorter[400];
    std::snprintf(shorter, sizeof shorter, "%.*g", static_cast<int>(digits.size()) - 1, value);
    if (std::strtod(shorter, nullptr) == value) {
      return testing::AssertionFailure() << text << " is longer than " << shorter;
    }
  }
  return testing::AssertionSuccess();
}

TEST(FormatShortest, ReadsBackAsTheSameDoubleWithTheFewestDigits) {
  Random random(220);
  for (int i = 0; i < 300000; ++i) {
    double value = std::bit_cast<double>(random.Next64());
    if (!std::isfinite(value)) continue;
    ASSERT_TRUE(IsShortestRoundTrip(value)) << "bits " << std::bit_cast<uint64_t>(value);
  }
  // Map coordinates: doubles of up to a few times 8192, and floats widened.
  for (int i = 0; i < 200000; ++i) {
    double value = std::ldexp(static_cast<double>(random.Next64() >> 11), -53) * 40000 - 20000;
    ASSERT_TRUE(IsShortestRoundTrip(value)) << "bits " << std::bit_cast<uint64_t>(value);
    float single = std::bit_cast<float>(random.Next());
    if (std::isfinite(single)) {
      ASSERT_TRUE(IsShortestRoundTrip(single)) << "float " << single;
    }
  }
  for (double value : EdgeValues()) {
    if (std::isfinite(value)) {
      ASSERT_TRUE(IsShortestRoundTrip(value)) << value;
    }
  }
}

// Whole numbers take a quicker path, which must give the standard text.
TEST(FormatShortest, WholeNumbersAreTheStandardShortestText) {
  for (int whole = -200000; whole <= 200000; ++whole) {
    double value = whole;
    char expected[kShortestTextMax];
    std::string standard(expected, std::to_chars(expected, expected + sizeof expected, value).ptr);
    ASSERT_EQ(Shortest(value), standard) << whole;
  }
}

TEST(FormatShortest, WritesPlainValuesAsAReaderExpects) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},         {-0.0, "0"},   {8192, "8192"},   {-8192, "-8192"},         {0.5, "0.5"},
      {0.1, "0.1"},       {1e-5, "1e-05"}, {1e22, "1e+22"}, {1.0 / 3, "0.3333333333333333"}, {99999, "99999"}, {100000, "1e+05"}, {-120000, "-120000"},
      {static_cast<double>(0.70710677f), "0.7071067690849304"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(Shortest(value), expected) << value;
}

TEST(FormatRoundedWhole, RoundsHalvesAwayFromZeroWithoutAnExponent) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},      {-0.0, "0"},    {0.4999, "0"},  {-0.4, "0"},  {0.5, "1"},          {-0.5, "-1"},
      {2.5, "3"},      {-2.5, "-3"},   {1e-05, "0"},   {15.99995, "16"}, {1e15, "1000000000000000"},
      {-3.4028234663852886e38, "-340282346638528859811704183484516925440"},
  };
  for (const auto& [value, expected] : cases) {
    char text[kWholeTextMax];
    EXPECT_EQ(std::string(text, FormatRoundedWhole(text, value)), expected) << value;
  }
}

TEST(FormatInteger, MatchesPrintf) {
  for (int32_t value : {0, 1, -1, 32768, -32769, 2147483647, -2147483647 - 1, 512, 8}) {
    char text[12];
    char expected[16];
    std::snprintf(expected, sizeof expected, "%i", value);
    EXPECT_EQ(std::string(text, FormatInteger(text, value)), expected);
  }
}

}  // namespace
