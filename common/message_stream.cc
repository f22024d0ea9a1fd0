#include "common/message_stream.h"

#include <cstdarg>

namespace {
// The streams themselves are looked up on each call: stdout is not a
// constant, and tests point it elsewhere for a while.
struct MessageSettings {
  bool to_standard_error = false;
  bool quiet = false;
};
MessageSettings settings;
}  // namespace

std::FILE* MessageStream() { return settings.to_standard_error ? stderr : stdout; }

RunMessageSettings::RunMessageSettings(bool output_to_standard_output, bool quiet)
    : earlier_to_standard_error_(settings.to_standard_error), earlier_quiet_(settings.quiet) {
  settings.to_standard_error = output_to_standard_output;
  settings.quiet = quiet;
}

RunMessageSettings::~RunMessageSettings() {
  settings.to_standard_error = earlier_to_standard_error_;
  settings.quiet = earlier_quiet_;
}

void PrintProgress(const char* format, ...) {
  if (settings.quiet) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(MessageStream(), format, arguments);
  va_end(arguments);
}

void PrintProgressText(const char* text, size_t length) {
  if (!settings.quiet) std::fwrite(text, 1, length, MessageStream());
}

void FlushProgress() {
  if (!settings.quiet) std::fflush(MessageStream());
}
