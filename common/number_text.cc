#include "common/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

using Wide = unsigned __int128;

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

// Exactly count digits, with leading zeros.
char* WritePadded(char* out, uint32_t value, int count) {
  char* place = out + count;
  for (; place - out >= 2; value /= 100) {
    place -= 2;
    std::memcpy(place, kDigitPairs + 2 * (value % 100), 2);
  }
  if (place > out) *out = static_cast<char>('0' + value);
  return out + count;
}

// The decimal exponent of a magnitude in [1e-4, 1e6), or one less at a power
// of ten: the binary exponent gives floor(log10) or one below it, and one
// comparison decides. The powers here are the nearest doubles, so the result
// can be one off at a boundary, which the rounding below notices and corrects.
int GuessDecimalExponent(double magnitude, int binary_exponent) {
  static constexpr double kPowers[] = {1e-4, 1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  int exponent = (binary_exponent * 78913) >> 18;  // floor(binary_exponent * log10(2)) for small exponents
  if (exponent < -4) exponent = -4;
  return exponent + (magnitude >= kPowers[exponent + 5]);
}

// Six significant digits, rounded to nearest with ties to even on the exact
// binary value (as the C library rounds): round(mantissa * 10^decimals /
// 2^shift). The product fits 128 bits: the mantissa has 53 bits, 10^10 has 34.
uint64_t RoundedDigits(uint64_t mantissa, int shift, int decimals) {
  // A float widened to double (points, offsets) has at most 24 significant
  // bits; without its trailing zeros the product fits 64 bits. The value is
  // at least 1e-4, so the shift then stays below 64.
  int spare = std::min(std::countr_zero(mantissa), shift - 1);
  if ((mantissa >> spare) < (uint64_t{1} << 30)) {
    uint64_t narrow = mantissa >> spare;
    int narrow_shift = shift - spare;
    uint64_t scaled = narrow * kPowersOfTen[decimals];
    uint64_t quotient = scaled >> narrow_shift;
    uint64_t remainder = scaled & ((uint64_t{1} << narrow_shift) - 1);
    uint64_t half = uint64_t{1} << (narrow_shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
    return quotient;
  }
  Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[decimals];
  Wide quotient = scaled >> shift;
  Wide remainder = scaled & ((static_cast<Wide>(1) << shift) - 1);
  Wide half = static_cast<Wide>(1) << (shift - 1);
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
  return static_cast<uint64_t>(quotient);
}

// "%g" of a finite value whose decimal exponent lies in the fixed-notation
// range, done exactly in integers. Returns null for a value outside what this
// handles, which then takes the general path.
char* FormatGeneralFixed(char* out, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased_exponent == 0 || biased_exponent == 0x7FF) return nullptr;
  uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int shift = 1075 - biased_exponent;  // value = mantissa / 2^shift
  if (shift <= 0 || shift > 70) return nullptr;
  double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e6)) return nullptr;

  int exponent = GuessDecimalExponent(magnitude, biased_exponent - 1023);
  uint64_t digits = 0;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 3 || 5 - exponent < 0 || 5 - exponent > 10) return nullptr;
    digits = RoundedDigits(mantissa, shift, 5 - exponent);
    if (digits >= 1000000) {
      ++exponent;
    } else if (digits < 100000) {
      --exponent;
    } else {
      break;
    }
  }
  if (exponent < -4 || exponent >= 6) return nullptr;

  // digits * 10^-decimals is the value; the fraction loses its trailing
  // zeros, and a value below 1 keeps the zeros after the point.
  int decimals = 5 - exponent;
  uint64_t power = kPowersOfTen[decimals];
  auto whole = static_cast<uint32_t>(digits / power);
  auto fraction = static_cast<uint32_t>(digits % power);
  if (value < 0) *out++ = '-';
  out = WriteUnsigned(out, whole);
  if (fraction == 0) return out;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --decimals;
  }
  *out++ = '.';
  return WritePadded(out, fraction, decimals);
}

}  // namespace

// The standard conversion with a precision is defined to give the text of
// printf's "%.*g" in the C locale, for every value, infinities and NaNs
// included; the two quicker paths before it give the same text for the values
// they take, and are checked against printf on a large table of values.
char* FormatGeneral(char* out, double value) {
  // Whole numbers of up to six digits print as themselves; they are most of
  // what a map holds. A negative zero keeps its sign through the slow path.
  if (value > -1e6 && value < 1e6 && value == static_cast<double>(static_cast<int32_t>(value)) &&
      !(value == 0 && std::signbit(value))) {
    return FormatInteger(out, static_cast<int32_t>(value));
  }
  if (char* end = FormatGeneralFixed(out, value)) return end;
  return std::to_chars(out, out + kGeneralTextMax, value, std::chars_format::general, 6).ptr;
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
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return WriteUnsigned(out, magnitude);
}
