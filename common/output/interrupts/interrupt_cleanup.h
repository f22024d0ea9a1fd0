// Removes the temporary files of unfinished outputs when the run is ended by
// a signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE) or, on Windows, by Ctrl-C or
// Ctrl-Break, and then lets the signal end the process as it would have.
// One implementation per host family (interrupt_cleanup_posix.cc,
// interrupt_cleanup_windows.cc).
#pragma once

// Adds path to the files to remove, one for each live output; gives the slot
// that disarms it, or -1 when it does not fit the prepared storage. The
// handlers are installed with the first, except for a signal that the process
// was started with ignored, which stays ignored.
int ArmInterruptCleanup(const char* path);

// Forgets the file of slot (-1 is ignored); once none is left, the earlier
// signal actions are put back.
void DisarmInterruptCleanup(int slot);

// A write past the file size limit fails with an error instead of ending the
// process, so that it is reported and the target is left as it was.
void IgnoreFileSizeSignal();

// While one is alive, the interrupting signals wait: creating the temporary
// file and arming, or putting the file in place and disarming, is never cut
// in the middle. No-op on Windows.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  // The signal mask the hold replaced, as bytes, so that this header names
  // no system type; large enough for every POSIX host's (checked there).
  alignas(8) unsigned char saved_mask_[128];
};

// While one is alive, the first SIGINT, SIGTERM or SIGHUP waits for its end
// and then takes effect, while a second ends the run at once, as it would
// have: for a copy into a pipe, which a reader that stalls could hold for
// ever. SIGPIPE is left as it is, and so is a signal the process was started
// with ignored. Not made while a temporary file is armed, nor nested. No-op
// on Windows.
class FirstInterruptDeferred {
 public:
  FirstInterruptDeferred();
  ~FirstInterruptDeferred();
  FirstInterruptDeferred(const FirstInterruptDeferred&) = delete;
  FirstInterruptDeferred& operator=(const FirstInterruptDeferred&) = delete;
};
