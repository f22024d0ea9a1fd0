/*
 * Prints a run's figures as one marked line and, on the batch's side, cuts that line off the
 * captured output again. PrintBatchFigures and TakeBatchFigures agree on the format through kMark
 * alone.
 */
#include "common/batch/batch_figures.h"

#include <cstdio>

#include "common/message_stream.h"

namespace {
constexpr char kMark[] = "batch figures: ";
}  // namespace

std::string GroupedNumber(long long count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 2256 the comma comes at i = 1, where three digits remain: 2,256.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return (count < 0 ? "-" : "") + grouped;
}

std::string CountText(long long count, const char* one, const char* many) {
  return GroupedNumber(count) + " " + (count == 1 ? one : many);
}

void PrintBatchFigures(const std::string& figures) {
  std::fprintf(MessageStream(), "%s%s\n", kMark, figures.c_str());
  std::fflush(MessageStream());
}

bool TakeBatchFigures(std::string& output, std::string* figures) {
  if (output.empty() || output.back() != '\n') return false;
  size_t end = output.size() - 1;
  // A line ended by \r\n keeps its \r out of the figures.
  if (end > 0 && output[end - 1] == '\r') --end;
  size_t start = output.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  // The mark has to open the last line; on false, output is unchanged.
  if (output.compare(start, sizeof kMark - 1, kMark) != 0) return false;
  *figures = output.substr(start + sizeof kMark - 1, end - start - (sizeof kMark - 1));
  output.erase(start);
  return true;
}
