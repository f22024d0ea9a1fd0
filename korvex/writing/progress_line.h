// The world's running progress line, "model %i: %6.3f%%\r", printed once per
// brush: made here without printf, which would be most of its cost on a large
// level, and with the same text.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for the longest line: an 11-character model number and a percentage
// far beyond 100.
inline constexpr size_t kProgressLineMax = 64;

// Writes the line for model and percent (finite, from 0 to 100) into out
// and returns its length; no terminator.
size_t FormatProgressLine(char* out, int32_t model, double percent);
