/*
 * Turns an environment string into a bounded count.
 */
#include "common/batch/processor_share.h"

#include <cstdlib>

int ProcessorShare() {
  const char* text = std::getenv(kProcessorShareVariable);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // Trailing text, as in "8x", gives 0; so does overflow, which strtol saturates beyond 65536.
  if (*end != '\0' || value < 1 || value > 1 << 16) return 0;
  return static_cast<int>(value);
}
