/*
 * Points closed standard descriptors at the null device, so a file opened later cannot take number
 * 1 and receive printed text. OpenClosedStandardDescriptors records each one it filled in
 * closed_at_start. FinishStandardOutputText reads that record at the end, so the opening step has
 * to run first.
 */
#include "common/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include "common/windows_api.h"
#else
#include <unistd.h>
#endif

namespace {

bool closed_at_start[3] = {false, false, false};

#ifdef _WIN32
std::FILE* StreamOf(int descriptor) { return descriptor == 0 ? stdin : descriptor == 1 ? stdout : stderr; }
// A process started without a handle has a stream without a descriptor.
bool IsOpen(int descriptor) { return _fileno(StreamOf(descriptor)) >= 0; }
bool OpenNullAt(int descriptor) {
  return std::freopen("NUL", descriptor == 0 ? "r" : "w", StreamOf(descriptor)) != nullptr;
}
#else
// Only EBADF means closed; any other fcntl failure counts as open.
bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }
bool OpenNullAt(int descriptor) {
  int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
  if (opened < 0) return false;
  if (opened != descriptor) {
    dup2(opened, descriptor);
    close(opened);
  }
  return true;
}
#endif

}  // namespace

bool IsStandardOutputName(const char* path) { return std::strcmp(path, "-") == 0; }

void OpenClosedStandardDescriptors() {
  // In order, so that each open takes the number just found closed.
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (!IsOpen(descriptor)) closed_at_start[descriptor] = OpenNullAt(descriptor);
  }
}

bool StandardDescriptorWasClosed(int descriptor) {
  return descriptor >= 0 && descriptor < 3 && closed_at_start[descriptor];
}

int FinishStandardOutputText(int status) {
  bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  // Saved now because fclose may change errno.
  int reason = errno;
  bool closed = std::fclose(stdout) == 0;
  // An earlier write failure keeps its own reason; fclose supplies one only when the flush
  // succeeded.
  if (!closed && written) reason = errno;
  // Writes to the null device succeed, so output lost that way shows only in the startup record.
  if (written && closed && !StandardDescriptorWasClosed(1)) return status;
  std::fprintf(stderr, "Error writing standard output: %s\n",
               StandardDescriptorWasClosed(1) ? "it is closed" : std::strerror(reason));
  return 1;
}
