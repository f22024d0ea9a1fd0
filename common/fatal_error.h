// Ends the run on any unrecoverable condition: a framed message on standard
// output, then a ProgramStop with status 1 (see program_stop.h). Every stop
// goes through here except one: the tokenizer's stop on a line that breaks
// off inside a pair prints its line without the frame and calls StopProgram
// itself (script_tokenizer.cc), as that message has always read.
#pragma once

[[noreturn]] void FatalError(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Runs once a fatal stop's message is printed, before it is flushed and the
// stop thrown, so that a half-written output file can be closed and removed
// (see OutputFile). At most one hook is registered at a time. A fatal error
// inside the hook (no memory left for it, say) prints nothing and ends only
// the hook: the stop under way keeps its message.
using FatalCleanup = void (*)();
void SetFatalCleanup(FatalCleanup cleanup);

// Work done ahead of time on another thread must not print or end the run:
// while one of these is alive on a thread, a fatal error there prints
// nothing, runs no cleanup and throws FatalErrorDeferred instead. The owner
// of the work then redoes the failing step on the main thread, in order,
// where the same error stops the run as usual.
struct FatalErrorDeferred {};
class DeferFatalErrors {
 public:
  DeferFatalErrors();
  ~DeferFatalErrors();
  DeferFatalErrors(const DeferFatalErrors&) = delete;
  DeferFatalErrors& operator=(const DeferFatalErrors&) = delete;

 private:
  bool was_deferring_;
};

// Whether fatal errors on the calling thread are deferred (see above).
bool FatalErrorsDeferred();
