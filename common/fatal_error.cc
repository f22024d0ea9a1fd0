/*
 * A fatal error is either thrown to the code that deferred it or printed, followed by the hook, a
 * flush and the stop. The two flags belong to each thread. The hook is one for the whole process.
 */
#include "common/fatal_error.h"

#include <cstdarg>
#include <cstdio>

#include "common/message_stream.h"
#include "common/program_stop.h"

namespace {
FatalCleanup fatal_cleanup = nullptr;
thread_local bool deferring_fatal_errors = false;
thread_local bool cleaning_up = false;
}  // namespace

DeferFatalErrors::DeferFatalErrors() : was_deferring_(deferring_fatal_errors) { deferring_fatal_errors = true; }
// Restores the saved value rather than false, so the end of an inner guard leaves an outer one in
// force.
DeferFatalErrors::~DeferFatalErrors() { deferring_fatal_errors = was_deferring_; }

bool FatalErrorsDeferred() { return deferring_fatal_errors; }

void SetFatalCleanup(FatalCleanup cleanup) { fatal_cleanup = cleanup; }

[[noreturn]] void FatalError(const char* format, ...) {
  if (deferring_fatal_errors) throw FatalErrorDeferred{};
  if (cleaning_up) throw ProgramStop{1};
  std::FILE* stream = MessageStream();
  std::fputs("\n************ ERROR ************\n", stream);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
  std::fputs("\n", stream);
  if (fatal_cleanup != nullptr) {
    FatalCleanup cleanup = fatal_cleanup;
    // Cleared before the call, so a later stop cannot run it again.
    fatal_cleanup = nullptr;
    cleaning_up = true;
    try {
      cleanup();
    } catch (const ProgramStop&) {
      // What the cleanup could not finish stays as it is.
    }
    cleaning_up = false;
  }
  std::fflush(stream);
  StopProgram(1);
}
