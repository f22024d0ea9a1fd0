// Ends the run on any unrecoverable condition: a framed message on standard
// output, then a ProgramStop with status 1 (see program_stop.h). Nothing in the
// tools reports errors any other way.
#pragma once

[[noreturn]] void FatalError(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Runs just before a fatal stop is thrown, so that a half-written output file
// can be closed and removed. At most one hook is registered at a time.
using FatalCleanup = void (*)();
void SetFatalCleanup(FatalCleanup cleanup);
