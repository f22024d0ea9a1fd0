/*
 * Flushes stdout, then throws the status for RunProgramBody to return.
 */
#include "common/program_stop.h"

#include <cstdio>

[[noreturn]] void StopProgram(int status) {
  std::fflush(stdout);
  throw ProgramStop{status};
}
