// Opening and measuring input files on Windows.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "common/fatal_error.h"
#include "common/file_access.h"
#include "common/file_access_platform.h"
#include "common/native_path.h"

std::FILE* OpenForReading(const char* path) {
  std::FILE* stream = OpenNativeFile(path, "rb");
  if (stream == nullptr) FatalError("Error opening %s: %s", path, std::strerror(errno));
  return stream;
}

// The Windows runtime's plain fstat keeps the size in 32 bits, so a file of
// 4 GiB would pass as empty; its 64-bit form keeps the whole size.
bool RegularFileLength(std::FILE* stream, long long* length) {
  struct _stat64 status;
  if (_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
  *length = static_cast<long long>(status.st_size);
  return true;
}
