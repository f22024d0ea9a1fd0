/*
 * With TOOLS_STOP_THROWS the status travels in an exception; otherwise std::exit ends the process
 * without unwinding callers.
 */
#include "common/program_exit.h"

#include <cstdlib>

#ifdef TOOLS_STOP_THROWS
#include "common/program_stop.h"
#endif

[[noreturn]] void ExitProgram(int status) {
#ifdef TOOLS_STOP_THROWS
  throw ProgramStop{status};
#else
  std::exit(status);
#endif
}
