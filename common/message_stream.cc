#include "common/message_stream.h"

#include <cstdarg>

namespace {
// The streams themselves are looked up on each call: stdout is not a
// constant, and tests point it elsewhere for a while.
bool messages_to_standard_error = false;
bool quiet = false;
}  // namespace

std::FILE* MessageStream() { return messages_to_standard_error ? stderr : stdout; }

void SendMessagesToStandardError() { messages_to_standard_error = true; }

void SetQuiet(bool value) { quiet = value; }

void PrintProgress(const char* format, ...) {
  if (quiet) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(MessageStream(), format, arguments);
  va_end(arguments);
}

void FlushProgress() {
  if (!quiet) std::fflush(MessageStream());
}
