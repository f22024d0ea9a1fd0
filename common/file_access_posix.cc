// Opening and measuring input files on POSIX hosts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/fatal_error.h"
#include "common/file_access.h"
#include "common/file_access_platform.h"
#include "common/nonblocking_open_posix.h"

// Opened without waiting, so that a pipe with no writer is refused as no
// regular file instead of holding the run in the open for ever; a file under
// a lease is read once its holder lets go.
std::FILE* OpenForReading(const char* path) {
  int descriptor = OpenWithoutWaitingOnAPipe(AT_FDCWD, path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) FatalError("Error opening %s: %s", path, std::strerror(errno));
  std::FILE* stream = fdopen(descriptor, "rb");
  if (stream == nullptr) {
    int reason = errno;
    close(descriptor);
    FatalError("Error opening %s: %s", path, std::strerror(reason));
  }
  return stream;
}

bool RegularFileLength(std::FILE* stream, long long* length) {
  struct stat status;
  if (fstat(fileno(stream), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  *length = static_cast<long long>(status.st_size);
  return true;
}
