// The standard descriptors on POSIX hosts.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/standard_output_platform.h"

// EBADF alone means closed; another fcntl failure counts as open.
bool IsStandardDescriptorOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

bool OpenNullDeviceAt(int descriptor) {
  int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
  if (opened < 0) return false;
  // open takes the lowest free number, which may not be the one wanted.
  if (opened != descriptor) {
    dup2(opened, descriptor);
    close(opened);
  }
  return true;
}
