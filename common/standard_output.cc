/*
 * Keeps the three standard descriptors occupied from start to finish: closed_at_start records
 * which of them were given the null device, and the final check reads it, because text sent to
 * that device would otherwise count as written.
 */
#include "common/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/standard_output_platform.h"

namespace {

bool closed_at_start[3] = {false, false, false};

}  // namespace

bool IsStandardOutputName(const char* path) { return std::strcmp(path, "-") == 0; }

void OpenClosedStandardDescriptors() {
  // In order, so that each open takes the number just found closed.
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (!IsStandardDescriptorOpen(descriptor)) closed_at_start[descriptor] = OpenNullDeviceAt(descriptor);
  }
}

bool StandardDescriptorWasClosed(int descriptor) {
  return descriptor >= 0 && descriptor < 3 && closed_at_start[descriptor];
}

int FinishStandardOutputText(int status) {
  bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  int reason = errno;
  bool closed = std::fclose(stdout) == 0;
  // A failed flush keeps its own reason; the close supplies one only when the flush had succeeded.
  if (!closed && written) reason = errno;
  if (written && closed && !StandardDescriptorWasClosed(1)) return status;
  std::fprintf(stderr, "Error writing standard output: %s\n",
               StandardDescriptorWasClosed(1) ? "it is closed" : std::strerror(reason));
  return 1;
}
