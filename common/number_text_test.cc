#include "common/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

testing::AssertionResult MatchesPrintf(double value) {
  std::string ours = General(value);
  std::string expected = Printf("%g", value);
  if (ours == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "bits " << std::bit_cast<uint64_t>(value) << ": " << ours << " instead of "
                                     << expected;
}

// Every float for 2^15 steps either side of each power of ten from 1e-5 to
// 1e7: the decimal exponent changes there, the form changes at 1e-4 and 1e6,
// and values just below a power round up to it. The doubles nearest each
// power, and a few thousand either side of it, too.
TEST(FormatGeneral, MatchesPrintfOnEveryFloatNearEachPowerOfTen) {
  constexpr uint32_t kFloatSteps = 1 << 15;
  constexpr uint64_t kDoubleSteps = 2000;
  for (int exponent = -5; exponent <= 7; ++exponent) {
    std::string power_text = "1e" + std::to_string(exponent);
    uint32_t float_bits = std::bit_cast<uint32_t>(std::strtof(power_text.c_str(), nullptr));
    for (uint32_t bits = float_bits - kFloatSteps; bits < float_bits + kFloatSteps; ++bits) {
      double value = std::bit_cast<float>(bits);
      ASSERT_TRUE(MatchesPrintf(value));
      ASSERT_TRUE(MatchesPrintf(-value));
    }
    uint64_t double_bits = std::bit_cast<uint64_t>(std::strtod(power_text.c_str(), nullptr));
    for (uint64_t bits = double_bits - kDoubleSteps; bits < double_bits + kDoubleSteps; ++bits) {
      ASSERT_TRUE(MatchesPrintf(std::bit_cast<double>(bits)));
    }
  }
}

// Floats through two whole binades, [0.5, 1) below the point and [1, 2)
// above it, at a stride that meets every digit pattern and binary exponent
// of the pair; and every magnitude a map can hold, from 1e-5 to 2e6, at a
// wider stride.
TEST(FormatGeneral, MatchesPrintfOnFloatsSweptThroughTheFixedRange) {
  for (uint32_t bits = std::bit_cast<uint32_t>(0.5f); bits < std::bit_cast<uint32_t>(2.0f); bits += 11) {
    ASSERT_TRUE(MatchesPrintf(std::bit_cast<float>(bits)));
  }
  bool negative = false;
  for (uint32_t bits = std::bit_cast<uint32_t>(1e-5f); bits < std::bit_cast<uint32_t>(2e6f); bits += 251) {
    double value = std::bit_cast<float>(bits);
    ASSERT_TRUE(MatchesPrintf(negative ? -value : value));
    negative = !negative;
  }
}

// Rounding at the sixth digit. Exact ties are the values odd / 2^(6 - k) in
// [10^k, 10^(k+1)): times 10^(5 - k) they end in exactly one half, and the
// C library rounds them to even. The values nearest a decimal halfway point
// (as strtod and strtof read "ddddd5e-n") fall a little either side of it;
// each comes with its neighbours.
TEST(FormatGeneral, MatchesPrintfAtTheSixthDigitsHalfwayPoints) {
  Random random(65);
  for (int exponent = -4; exponent <= 5; ++exponent) {
    double scale = std::ldexp(1.0, 6 - exponent);
    auto low = static_cast<uint64_t>(std::pow(10.0, exponent) * scale);
    auto high = static_cast<uint64_t>(std::pow(10.0, exponent + 1) * scale);
    for (int i = 0; i < 20000; ++i) {
      uint64_t odd = (low + random.Next64() % (high - low)) | 1;
      double tie = static_cast<double>(odd) / scale;
      for (double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e7)}) {
        ASSERT_TRUE(MatchesPrintf(value));
        ASSERT_TRUE(MatchesPrintf(-value));
      }
    }
    for (int i = 0; i < 20000; ++i) {
      std::string halfway =
          std::to_string(random.Between(100000, 999999)) + "5e" + std::to_string(exponent - 6);
      double nearest = std::strtod(halfway.c_str(), nullptr);
      double below = std::nextafter(nearest, 0.0);
      double above = std::nextafter(nearest, 1e7);
      for (double value : {nearest, below, above, std::nextafter(below, 0.0), std::nextafter(above, 1e7)}) {
        ASSERT_TRUE(MatchesPrintf(value)) << halfway;
      }
      float nearest_float = std::strtof(halfway.c_str(), nullptr);
      for (float value : {nearest_float, std::nextafter(nearest_float, 0.0f), std::nextafter(nearest_float, 1e7f)}) {
        ASSERT_TRUE(MatchesPrintf(value)) << halfway;
      }
    }
  }
}

// Every six-digit pattern: d / 10 has the digits of d, with the point before
// the last one and a final zero dropped, built here from the integer.
TEST(FormatGeneral, WritesEverySixDigitPattern) {
  for (int digits = 100000; digits < 1000000; ++digits) {
    std::string expected = std::to_string(digits / 10);
    if (digits % 10 != 0) expected += "." + std::to_string(digits % 10);
    ASSERT_EQ(General(digits / 10.0), expected) << digits;
  }
}

// Whole numbers are most of a map: every one that prints in plain digits,
// through both functions that write them.
TEST(FormatGeneral, WritesEveryWholeNumberBelowAMillionAsItsDigits) {
  for (int32_t whole = -999999; whole <= 999999; ++whole) {
    std::string expected = std::to_string(whole);
    ASSERT_EQ(General(whole), expected);
    char text[kIntegerTextMax];
    ASSERT_EQ(std::string(text, FormatInteger(text, whole)), expected);
  }
  EXPECT_EQ(General(1e6), "1e+06");
  EXPECT_EQ(General(-1e6), "-1e+06");
  EXPECT_EQ(General(-0.0), "-0");
}

// Many random doubles, by their bits (every exponent, infinities, NaNs,
// subnormals) and by value across the fixed range with all 53 bits in use
// (texture scales).
TEST(FormatGeneral, MatchesPrintfOnAMillionRandomDoubles) {
  Random random(1701);
  for (int i = 0; i < 500000; ++i) {
    ASSERT_TRUE(MatchesPrintf(std::bit_cast<double>(random.Next64())));
    double magnitude = std::pow(10.0, random.Uniform(-5, 6.5)) * (1 + static_cast<double>(random.Next()) * 1e-12);
    ASSERT_TRUE(MatchesPrintf(i % 2 == 0 ? magnitude : -magnitude));
  }
}

// The text is written in whole words; it must stay inside the room callers
// reserve, whatever its length.
TEST(FormatGeneral, WritesNothingPastTheRoomItAsksFor) {
  for (double value : {-0.000123457, -0.000100001, -999999.0, -123456.5, -12345.5, -1.5, -0.5, -1e-300, -1e300,
                       -8.0, 0.0, 123.0, -std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::quiet_NaN()}) {
    char text[kGeneralTextMax + 8];
    std::memset(text, '#', sizeof text);
    char* end = FormatGeneral(text, value);
    EXPECT_LE(end - text, kGeneralTextMax) << value;
    EXPECT_EQ(std::string(text + kGeneralTextMax, 8), "########") << value;
  }
  for (int32_t value : {-2147483647 - 1, -999999, -8, 0, 2147483647}) {
    char text[kIntegerTextMax + 8];
    std::memset(text, '#', sizeof text);
    FormatInteger(text, value);
    EXPECT_EQ(std::string(text + kIntegerTextMax, 8), "########") << value;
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
  for (int32_t value : {0, 1, -1, 32768, -32769, 2147483647, -2147483647 - 1, 512, 8, 999999, 1000000, -1000000,
                        9999999, 99999999, 100000000, -1000000000, 1000000001}) {
    char text[12];
    char expected[16];
    std::snprintf(expected, sizeof expected, "%i", value);
    EXPECT_EQ(std::string(text, FormatInteger(text, value)), expected);
  }
}

}  // namespace
