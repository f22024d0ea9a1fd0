// Numbers printed without the C library's formatted output, which is slow
// when millions of them are printed. Each gives exactly the text of the
// printf conversion it names.
#pragma once

#include <cstdint>

// "%g": six significant digits, trailing zeros dropped, exponent form below
// 1e-4 and from 1e6 up. Writes at most kGeneralTextMax bytes (no terminator)
// and returns the end; the bytes between the end and out + kGeneralTextMax
// may be overwritten, as the text is written in whole words.
inline constexpr int kGeneralTextMax = 16;
char* FormatGeneral(char* out, double value);

// The shortest decimal that reads back as exactly value, with a negative
// zero written as "0", for text that other programs parse back into doubles.
// An infinity or NaN gives "inf", "-inf" or "nan" (callers that must not
// write those check first). Writes at most kShortestTextMax bytes (no
// terminator) and returns the end.
inline constexpr int kShortestTextMax = 32;
char* FormatShortest(char* out, double value);

// value rounded to the nearest whole number, halves away from zero, in plain
// digits however large it is ("-3", "1000000000000", never an exponent form).
// value must be finite. Writes at most kWholeTextMax bytes and returns the end.
inline constexpr int kWholeTextMax = 320;
char* FormatRoundedWhole(char* out, double value);

// "%i". Writes at most kIntegerTextMax bytes (no terminator), the length of
// "-2147483648", and returns the end; like FormatGeneral, it may overwrite
// bytes past the end within that room.
inline constexpr int kIntegerTextMax = 11;
char* FormatInteger(char* out, int32_t value);
