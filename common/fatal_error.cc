#include "common/fatal_error.h"

#include <cstdarg>
#include <cstdio>

#include "common/message_stream.h"
#include "common/program_stop.h"

namespace {
FatalCleanup fatal_cleanup = nullptr;
}

void SetFatalCleanup(FatalCleanup cleanup) { fatal_cleanup = cleanup; }

[[noreturn]] void FatalError(const char* format, ...) {
  std::FILE* stream = MessageStream();
  std::fputs("\n************ ERROR ************\n", stream);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
  std::fputs("\n", stream);
  if (fatal_cleanup != nullptr) {
    FatalCleanup cleanup = fatal_cleanup;
    fatal_cleanup = nullptr;
    cleanup();
  }
  std::fflush(stream);
  StopProgram(1);
}
