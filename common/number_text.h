// Numbers printed without the C library's formatted output, which is slow
// when millions of them are printed. Each gives exactly the text of the
// printf conversion it names.
#pragma once

#include <cstdint>

// "%g": six significant digits, trailing zeros dropped, exponent form below
// 1e-4 and from 1e6 up. Writes at most kGeneralTextMax bytes (no terminator)
// and returns the end.
inline constexpr int kGeneralTextMax = 16;
char* FormatGeneral(char* out, double value);

// "%i". Writes at most kIntegerTextMax bytes (no terminator), the length of
// "-2147483648", and returns the end.
inline constexpr int kIntegerTextMax = 11;
char* FormatInteger(char* out, int32_t value);
