#include "common/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace {

using Wide = unsigned __int128;

constexpr uint64_t kPowersOfTen[] = {1,         10,         100,         1000,         10000,
                                     100000,    1000000,    10000000,    100000000,    1000000000,
                                     10000000000ULL};

// "%g" of a finite value whose decimal exponent lies in the fixed-notation
// range, done exactly in integers: the value is m * 2^-shift, and
// round(value * 10^decimals) is found with the same round-half-even rule that
// the C library applies to the exact binary value. Returns null for a value
// outside what this handles, which then takes the general path.
char* FormatGeneralFixed(char* out, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased_exponent == 0 || biased_exponent == 0x7FF) return nullptr;
  mantissa |= uint64_t{1} << 52;
  int shift = 1075 - biased_exponent;  // value = mantissa / 2^shift
  if (shift <= 0 || shift > 70) return nullptr;
  double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e6)) return nullptr;

  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  for (int attempt = 0; attempt < 3; ++attempt) {
    int decimals = 5 - exponent;
    if (decimals < 0 || decimals > 10) return nullptr;
    Wide scaled = static_cast<Wide>(mantissa) * kPowersOfTen[decimals];
    Wide quotient = scaled >> shift;
    Wide remainder = scaled & ((static_cast<Wide>(1) << shift) - 1);
    Wide half = static_cast<Wide>(1) << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
    if (quotient >= 1000000) {
      ++exponent;
      continue;
    }
    if (quotient < 100000) {
      --exponent;
      continue;
    }
    if (exponent < -4 || exponent >= 6) return nullptr;
    if (value < 0) *out++ = '-';
    auto digits = static_cast<uint64_t>(quotient);
    uint64_t unit = kPowersOfTen[decimals];
    out = std::to_chars(out, out + 7, digits / unit).ptr;
    uint64_t fraction = digits % unit;
    if (fraction == 0) return out;
    int kept = decimals;
    while (fraction % 10 == 0) {
      fraction /= 10;
      --kept;
    }
    *out++ = '.';
    for (int place = kept - 1; place >= 0; --place) *out++ = static_cast<char>('0' + fraction / kPowersOfTen[place] % 10);
    return out;
  }
  return nullptr;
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

char* FormatInteger(char* out, int32_t value) { return std::to_chars(out, out + 11, value).ptr; }
