#include "common/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace {

using Wide = unsigned __int128;

constexpr uint64_t kPowersOfTen[] = {1,         10,         100,         1000,         10000,
                                     100000,    1000000,    10000000,    100000000,    1000000000,
                                     10000000000ULL};

// A first guess at the decimal exponent of a magnitude in [1e-4, 1e6); the
// powers here are the nearest doubles, so the guess can be one off at a
// boundary, which the rounding below notices and corrects.
int GuessDecimalExponent(double magnitude) {
  static constexpr double kPowers[] = {1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4, 1e5};
  int exponent = -4;
  for (double power : kPowers) exponent += magnitude >= power;
  return exponent;
}

// Six significant digits, rounded to nearest with ties to even on the exact
// binary value (as the C library rounds): round(mantissa * 10^decimals /
// 2^shift). The product fits 128 bits: the mantissa has 53 bits, 10^10 has 34.
uint64_t RoundedDigits(uint64_t mantissa, int shift, int decimals) {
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

  int exponent = GuessDecimalExponent(magnitude);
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

  char text[6];
  for (int place = 5; place >= 0; --place, digits /= 10) text[place] = static_cast<char>('0' + digits % 10);
  int whole = exponent >= 0 ? exponent + 1 : 0;  // digits before the decimal point
  int last = 5;
  while (last >= whole && text[last] == '0') --last;  // trailing zeros of the fraction go
  if (value < 0) *out++ = '-';
  if (whole == 0) *out++ = '0';
  for (int place = 0; place < whole; ++place) *out++ = text[place];
  if (last < whole) return out;
  *out++ = '.';
  for (int zeros = -exponent - 1; zeros > 0; --zeros) *out++ = '0';
  for (int place = whole; place <= last; ++place) *out++ = text[place];
  return out;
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

char* FormatInteger(char* out, int32_t value) { return std::to_chars(out, out + 11, value).ptr; }
