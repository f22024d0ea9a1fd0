#include "common/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

using Wide = unsigned __int128;

constexpr uint64_t kZeroDigits = 0x3030303030303030ULL;

constexpr uint64_t kPowersOfTen[] = {1,         10,         100,         1000,         10000,
                                     100000,    1000000,    10000000,    100000000,    1000000000,
                                     10000000000ULL};

// Two decimal digits per entry, "00" to "99": numbers are written two digits
// at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int DigitCount(uint32_t value) {
  int count = 1;
  for (uint64_t power = 10; count < 10 && value >= power; power *= 10) ++count;
  return count;
}

char* WriteUnsigned(char* out, uint32_t value) {
  char* end = out + DigitCount(value);
  char* place = end;
  while (value >= 100) {
    place -= 2;
    std::memcpy(place, kDigitPairs + 2 * (value % 100), 2);
    value /= 100;
  }
  if (value >= 10) {
    std::memcpy(place - 2, kDigitPairs + 2 * value, 2);
  } else {
    place[-1] = static_cast<char>('0' + value);
  }
  return end;
}

// Text is put together in a 64-bit word, the first character in the lowest
// byte, and written with one store: the caller's buffer has room for the
// longest text, so bytes past the returned end may be written too.
void StoreEightBytes(char* out, uint64_t bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bytes, 8);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bytes >> (8 * i));
  }
}

// The two digit characters of 0 to 99 as a 16-bit value, the first in the
// lower byte.
constexpr std::array<uint16_t, 100> MakeDigitPairWords() {
  std::array<uint16_t, 100> words{};
  for (int value = 0; value < 100; ++value) {
    words[value] = static_cast<uint16_t>(('0' + value / 10) | (('0' + value % 10) << 8));
  }
  return words;
}
constexpr auto kDigitPairWords = MakeDigitPairWords();

// Four digit characters of value < 10^4, leading zeros included.
uint64_t FourDigitText(uint32_t value) {
  return kDigitPairWords[value / 100] | (uint64_t{kDigitPairWords[value % 100]} << 16);
}

// Six digit characters of value < 10^6, leading zeros included, then two
// zero bytes. value / 10^4 as a number with 32 bits after the point gives
// the first pair in its whole part; each multiply of the fraction by 100
// brings the next pair up. The constant is 2^32 / 10^4 rounded up, exact for
// every value in range (the tests go through all of them).
[[gnu::always_inline]] inline uint64_t SixDigitText(uint32_t value) {
  constexpr uint64_t kFraction = 0xFFFFFFFF;
  uint64_t scaled = value * uint64_t{429497};
  uint64_t first = scaled >> 32;
  scaled = (scaled & kFraction) * 100;
  uint64_t second = scaled >> 32;
  scaled = (scaled & kFraction) * 100;
  uint64_t third = scaled >> 32;
  return kDigitPairWords[first] | (uint64_t{kDigitPairWords[second]} << 16) |
         (uint64_t{kDigitPairWords[third]} << 32);
}

// Whole numbers below 10^6 without a digit-count loop: every digit is
// written and the start moves past the leading zeros. Writes eight bytes.
[[gnu::always_inline]] inline char* WriteBelowMillion(char* out, uint32_t value) {
  if (value < 10000) {
    int leading_zeros = (value < 10) + (value < 100) + (value < 1000);
    StoreEightBytes(out, FourDigitText(value) >> (8 * leading_zeros));
    return out + 4 - leading_zeros;
  }
  int leading_zeros = value < 100000;
  StoreEightBytes(out, SixDigitText(value) >> (8 * leading_zeros));
  return out + 6 - leading_zeros;
}

// For each binary exponent e in the range, the values in [2^e, 2^(e+1)) have
// decimal exponent low or low + 1, where low = floor(e * log10(2)). Their six
// digits at the lower exponent are round(value * 10^(5 - low)); when those
// reach 10^6 the value belongs to the upper one (or rounds up to its power of
// ten), and round(value * 10^(4 - low)) are its digits. With value = mantissa
// / 2^(52 - e), each is round(mantissa * multiplier / 2^64) for a multiplier
// of 10^(5 - low) or 10^(4 - low) times 2^(12 + e), a whole number for e >=
// -12: one multiply and one carry give the six digits, with no division by
// a power of ten that depends on the value.
constexpr int kLowestBinaryExponent = -12;  // 2^-12 is about 2.4e-4; below it the general path
constexpr int kHighestBinaryExponent = 19;  // 2^19 < 1e6 < 2^20
constexpr int kDecimalScaleCount = kHighestBinaryExponent - kLowestBinaryExponent + 1;

// Three tables by binary exponent rather than one of records, so that each
// look-up is a single indexed load.
struct DecimalScales {
  std::array<uint64_t, kDecimalScaleCount> lower_multiplier;
  std::array<uint64_t, kDecimalScaleCount> upper_multiplier;  // unused (0) where the upper exponent is 6
  std::array<int8_t, kDecimalScaleCount> low;
};

constexpr DecimalScales MakeDecimalScales() {
  DecimalScales scales{};
  for (int e = kLowestBinaryExponent; e <= kHighestBinaryExponent; ++e) {
    // floor(e * log10(2)) from integers: 10^low <= 2^e < 10^(low + 1).
    int low = 0;
    if (e >= 0) {
      for (uint64_t power = 10; power <= (uint64_t{1} << e); power *= 10) ++low;
    } else {
      low = -1;
      for (uint64_t power = 10; power < (uint64_t{1} << -e); power *= 10) --low;
    }
    int scale_bits = 12 + e;
    int index = e - kLowestBinaryExponent;
    scales.lower_multiplier[index] = kPowersOfTen[5 - low] << scale_bits;
    scales.upper_multiplier[index] = low < 5 ? kPowersOfTen[4 - low] << scale_bits : 0;
    scales.low[index] = static_cast<int8_t>(low);
  }
  return scales;
}
constexpr DecimalScales kDecimalScales = MakeDecimalScales();
static_assert(kDecimalScales.low[0] == -4 && kDecimalScales.low[11] == -1 && kDecimalScales.low[12] == 0 &&
              kDecimalScales.low[15] == 0 && kDecimalScales.low[16] == 1 && kDecimalScales.low[31] == 5);
// Multipliers below 2^34 keep every product of a 53-bit mantissa below 2^87.
static_assert([] {
  for (int i = 0; i < kDecimalScaleCount; ++i) {
    if (kDecimalScales.lower_multiplier[i] >= (uint64_t{1} << 34) ||
        kDecimalScales.upper_multiplier[i] >= (uint64_t{1} << 34)) {
      return false;
    }
  }
  return true;
}());

// round(mantissa * multiplier / 2^64) with ties to even, as the C library
// rounds the exact binary value: adding half minus one, and one more when
// the quotient is odd, carries into the quotient exactly when it rounds up.
uint64_t RoundedHighWord(uint64_t mantissa, uint64_t multiplier) {
  Wide product = static_cast<Wide>(mantissa) * multiplier;
  auto odd = static_cast<uint64_t>(product >> 64) & 1;
  constexpr uint64_t kHalf = uint64_t{1} << 63;
  return static_cast<uint64_t>((product + (kHalf - 1) + odd) >> 64);
}

// "%g" of a value whose binary exponent lies in the range above, done
// exactly in integers: the six rounded digits once, then the point placed by
// the decimal exponent and trailing zeros found from the digit bytes.
// Returns null for a value that prints in exponent form (rounding to 1e6 or
// more). Writes up to fourteen bytes.
char* FormatGeneralFixed(char* out, uint64_t bits, int binary_exponent) {
  uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int index = binary_exponent - kLowestBinaryExponent;
  uint64_t digits = RoundedHighWord(mantissa, kDecimalScales.lower_multiplier[index]);
  int exponent = kDecimalScales.low[index];
  if (digits >= 1000000) {
    if (exponent == 5) return nullptr;  // 1e6 or more: the exponent form
    digits = RoundedHighWord(mantissa, kDecimalScales.upper_multiplier[index]);
    ++exponent;
  }

  *out = '-';
  out += bits >> 63;
  uint64_t text = SixDigitText(static_cast<uint32_t>(digits));
  // The digits up to the last nonzero one; the rest are trailing zeros.
  int significant = static_cast<int>((std::bit_width(text - (kZeroDigits >> 16)) + 7) >> 3);
  // Either the whole part, the point and the fraction ("12.5"), or "0.",
  // the zeros after the point and the digits ("0.0125"): two stores each,
  // chosen without a branch, as values either side of 1 come mixed (texture
  // scales).
  bool below_one = exponent < 0;
  int whole = below_one ? 0 : exponent + 1;
  int second_offset = below_one ? 1 - exponent : whole;
  uint64_t with_point = '.' | ((text >> (8 * whole)) << 8);
  StoreEightBytes(out, below_one ? 0x303030303030'2E30ULL : text);
  StoreEightBytes(out + second_offset, below_one ? text : with_point);
  // Past the point when the fraction is all zeros.
  int length = below_one ? second_offset + significant : (significant <= whole ? whole : significant + 1);
  return out + length;
}

// The standard conversion, kept out of line: a call inside the function
// that takes the quick paths would make every number pay for saving
// registers.
[[gnu::noinline]] char* FormatGeneralStandard(char* out, double value) {
  return std::to_chars(out, out + kGeneralTextMax, value, std::chars_format::general, 6).ptr;
}

}  // namespace

// The standard conversion with a precision is defined to give the text of
// printf's "%.*g" in the C locale, for every value, infinities and NaNs
// included; the two quicker paths before it give the same text for the values
// they take, and are checked against printf on a large table of values.
char* FormatGeneral(char* out, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  int binary_exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  if (binary_exponent >= kLowestBinaryExponent && binary_exponent <= kHighestBinaryExponent) {
    // Whole numbers below 10^6 print as themselves; they are most of what a
    // map holds. Here they have no mantissa bits below the point.
    if (binary_exponent >= 0 && (bits << (12 + binary_exponent)) == 0) {
      auto whole = static_cast<uint32_t>(std::fabs(value));  // below 2^20 here
      if (whole < 1000000) {
        *out = '-';
        return WriteBelowMillion(out + (bits >> 63), whole);
      }
    }
    if (char* end = FormatGeneralFixed(out, bits, binary_exponent)) return end;
  } else if (bits == 0) {
    *out = '0';  // a negative zero keeps its sign through the general path
    return out + 1;
  }
  return FormatGeneralStandard(out, value);
}

// Whole numbers below 100000 in magnitude are their digits in the shortest
// form too (the exponent form of five digits is no shorter, and a tie goes to
// plain digits); they are most of what a map holds.
char* FormatShortest(char* out, double value) {
  if (value > -100000 && value < 100000 && value == static_cast<double>(static_cast<int32_t>(value))) {
    return FormatInteger(out, static_cast<int32_t>(value));  // a negative zero is the integer 0
  }
  return std::to_chars(out, out + kShortestTextMax, value).ptr;
}

char* FormatRoundedWhole(char* out, double value) {
  double whole = std::round(value);
  if (whole == 0) whole = 0;
  return std::to_chars(out, out + kWholeTextMax, whole, std::chars_format::fixed, 0).ptr;
}

char* FormatInteger(char* out, int32_t value) {
  auto magnitude = static_cast<uint32_t>(value);
  if (value < 0) magnitude = 0 - magnitude;
  *out = '-';
  out += value < 0;
  if (magnitude < 1000000) return WriteBelowMillion(out, magnitude);
  return WriteUnsigned(out, magnitude);
}
