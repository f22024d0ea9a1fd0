#include "fuzz/fuzz_support.h"

#include <cstdio>

#include "common/program_stop.h"

void SilenceStandardOutput() { std::freopen("/dev/null", "w", stdout); }

int RunUntilStop(const std::function<void()>& phases) {
  try {
    phases();
  } catch (const ProgramStop& stop) {
    return stop.status;
  }
  return 0;
}
