#include "common/nonblocking_open_posix.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

bool IsRegularFile(int directory, const char* name, int flags) {
  struct stat status;
  int follow = (flags & O_NOFOLLOW) != 0 ? AT_SYMLINK_NOFOLLOW : 0;
  return fstatat(directory, name, &status, follow) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

// Only a lease makes the open of a regular file fail with EWOULDBLOCK, and
// the file was regular a moment ago, so the second open has no pipe to wait
// on unless the name was swapped for one in between.
int OpenWithoutWaitingOnAPipe(int directory, const char* name, int flags) {
  int descriptor = openat(directory, name, flags | O_NONBLOCK);
  if (descriptor < 0 && errno == EWOULDBLOCK) {
    int reason = errno;
    if (IsRegularFile(directory, name, flags)) {
      do {
        descriptor = openat(directory, name, flags & ~O_NONBLOCK);
      } while (descriptor < 0 && errno == EINTR);
      return descriptor;
    }
    errno = reason;
  }
  if (descriptor >= 0) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}
