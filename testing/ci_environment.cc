/*
 * Tests for a non-empty value, so CI=false counts as CI too.
 */
#include "testing/ci_environment.h"

#include <cstdlib>

bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && ci[0] != '\0';
}
