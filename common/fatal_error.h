// Ends the run on any unrecoverable condition: a framed message on standard
// output and exit status 1. Nothing in the tools reports errors any other way.
#pragma once

[[noreturn]] void FatalError(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Runs just before a fatal stop ends the process, so that a half-written
// output file can be removed. At most one hook is registered at a time.
using FatalCleanup = void (*)();
void SetFatalCleanup(FatalCleanup cleanup);
