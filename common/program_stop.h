// Thrown instead of ending the process when the tools are built into a fuzzing
// harness, so that a fatal stop ends one input rather than the whole run.
#pragma once

struct ProgramStop {
  int status;
};
