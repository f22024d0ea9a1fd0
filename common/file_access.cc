#include "common/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <limits>

#include "common/output/atomic_output.h"
#include "common/fatal_error.h"
#include "common/native_path.h"
#include "common/tracked_memory.h"

namespace {

[[maybe_unused]] std::FILE* OpenWithMode(const char* path, const char* mode) {
  std::FILE* stream = OpenNativeFile(path, mode);
  if (stream == nullptr) {
    FatalError("Error opening %s: %s", path, std::strerror(errno));
  }
  return stream;
}

#ifdef _WIN32
// The Windows runtime's plain fstat keeps the size in 32 bits, so a file of
// 4 GiB would pass as empty; its 64-bit form keeps the whole size.
using FileStatus = struct _stat64;
bool GetFileStatus(std::FILE* stream, FileStatus* status) { return _fstat64(_fileno(stream), status) == 0; }
bool IsRegularFile(const FileStatus& status) { return (status.st_mode & _S_IFMT) == _S_IFREG; }
#else
using FileStatus = struct stat;
bool GetFileStatus(std::FILE* stream, FileStatus* status) { return fstat(fileno(stream), status) == 0; }
bool IsRegularFile(const FileStatus& status) { return S_ISREG(status.st_mode); }
#endif

// A pipe, a device or a directory has no length that a seek can measure, and
// a length at or above 2 GiB does not fit the 32-bit sizes used throughout.
// Returns the length, which the status already holds.
int32_t RequireLoadableFile(std::FILE* stream, const char* path) {
  FileStatus status;
  if (!GetFileStatus(stream, &status) || !IsRegularFile(status)) {
    FatalError("Error reading %s: not a regular file", path);
  }
  if (status.st_size >= std::numeric_limits<int32_t>::max()) {
    FatalError("Error reading %s: %lld bytes is too large (the limit is %d)", path,
               static_cast<long long>(status.st_size), std::numeric_limits<int32_t>::max() - 1);
  }
  return static_cast<int32_t>(status.st_size);
}

}  // namespace

#ifdef _WIN32
std::FILE* OpenForReading(const char* path) { return OpenWithMode(path, "rb"); }
#else
// Opened without waiting, so that a pipe with no writer is refused as no
// regular file instead of holding the run in the open for ever.
std::FILE* OpenForReading(const char* path) {
  int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) FatalError("Error opening %s: %s", path, std::strerror(errno));
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  std::FILE* stream = fdopen(descriptor, "rb");
  if (stream == nullptr) {
    int reason = errno;
    close(descriptor);
    FatalError("Error opening %s: %s", path, std::strerror(reason));
  }
  return stream;
}
#endif


void ReadExactly(std::FILE* stream, void* buffer, int32_t count) {
  if (count < 0 || std::fread(buffer, 1, static_cast<size_t>(count), stream) != static_cast<size_t>(count)) {
    FatalError("File read failure");
  }
}

void WriteExactly(std::FILE* stream, const void* buffer, int32_t count) {
  if (count < 0 || std::fwrite(buffer, 1, static_cast<size_t>(count), stream) != static_cast<size_t>(count)) {
    FailOutputWrite(stream);
  }
}

// Closes the stream itself when the file cannot be loaded, so a stop here
// leaves nothing open.
std::FILE* OpenLoadableFile(const char* path, int32_t* length) {
  OwnedStream stream(OpenForReading(path));
  *length = RequireLoadableFile(stream.get(), path);
  return stream.release();
}

// The stream and the buffer are owned until the buffer is handed over, so a
// stop at any step closes the one and releases the other.
int32_t LoadOpenedFile(std::FILE* opened, const char* path, char** buffer) {
  OwnedStream stream(opened);
  // Below 2 GiB, so length + 1 still fits.
  int32_t length = RequireLoadableFile(stream.get(), path);
  TrackedBuffer contents(static_cast<char*>(TrackedMalloc(length + 1)));
  contents.get()[length] = '\0';
  ReadExactly(stream.get(), contents.get(), length);
  stream.reset();
  *buffer = contents.release();
  return length;
}
