#include "korvex/writing/progress_line.h"

#include <charconv>
#include <cstring>

#include "common/number_text.h"

// The standard conversion with a precision gives printf's digits, rounding
// included; "%6.3f" then pads on the left to six characters.
size_t FormatProgressLine(char* out, int32_t model, double percent) {
  char* end = out;
  std::memcpy(end, "model ", 6);
  end = FormatInteger(end + 6, model);
  *end++ = ':';
  *end++ = ' ';
  char number[kProgressLineMax - 24];
  char* number_end = std::to_chars(number, number + sizeof number, percent, std::chars_format::fixed, 3).ptr;
  auto length = static_cast<size_t>(number_end - number);
  for (size_t pad = length; pad < 6; ++pad) *end++ = ' ';
  std::memcpy(end, number, length);
  end += length;
  *end++ = '%';
  *end++ = '\r';
  return static_cast<size_t>(end - out);
}
