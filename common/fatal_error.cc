#include "common/fatal_error.h"

#include <cstdarg>
#include <cstdio>

#include "common/program_stop.h"

namespace {
FatalCleanup fatal_cleanup = nullptr;
}

void SetFatalCleanup(FatalCleanup cleanup) { fatal_cleanup = cleanup; }

[[noreturn]] void FatalError(const char* format, ...) {
  std::fputs("\n************ ERROR ************\n", stdout);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  std::fputs("\n", stdout);
  if (fatal_cleanup != nullptr) {
    FatalCleanup cleanup = fatal_cleanup;
    fatal_cleanup = nullptr;
    cleanup();
  }
  StopProgram(1);
}
