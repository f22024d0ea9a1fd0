// How a run ends early: every fatal stop throws a ProgramStop once its message
// is printed, and each program's main (and each fuzz harness) catches it and
// returns the status. Code between the stop and main unwinds, so whatever owns
// a stream or a block releases it on the way.
#pragma once

struct ProgramStop {
  int status;
};

// Flushes standard output, so the stop's message is out before anything that
// unwinds, and throws.
[[noreturn]] void StopProgram(int status);
