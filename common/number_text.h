// Numbers as the tools print them, without the C library's formatted output:
// the map writer prints millions of them. Each gives exactly the text of the
// printf conversion it names.
#pragma once

#include <cstdint>

// "%g": six significant digits, trailing zeros dropped, exponent form below
// 1e-4 and from 1e6 up. Writes at most kGeneralTextMax bytes (no terminator)
// and returns the end.
inline constexpr int kGeneralTextMax = 16;
char* FormatGeneral(char* out, double value);

// "%i". Writes at most 11 bytes (no terminator) and returns the end.
char* FormatInteger(char* out, int32_t value);
