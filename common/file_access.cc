#include "common/file_access.h"

#include "common/fatal_error.h"
#include "common/file_access_platform.h"
#include "common/tracked_memory.h"

namespace {

// A pipe, a device or a directory has no length that a seek can measure.
// Returns the length, which the status already holds.
int32_t RequireLoadableFile(std::FILE* stream, const char* path) {
  long long length = 0;
  if (!RegularFileLength(stream, &length)) FatalError("Error reading %s: not a regular file", path);
  if (length > MAX_LOADABLE_FILE_LENGTH) {
    FatalError("Error reading %s: %lld bytes is too large (the limit is %d)", path, length,
               MAX_LOADABLE_FILE_LENGTH);
  }
  return static_cast<int32_t>(length);
}

}  // namespace

void ReadExactly(std::FILE* stream, void* buffer, int32_t count) {
  if (count < 0 || std::fread(buffer, 1, static_cast<size_t>(count), stream) != static_cast<size_t>(count)) {
    FatalError("File read failure");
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
  // At most MAX_LOADABLE_FILE_LENGTH, so length + 1 still fits.
  int32_t length = RequireLoadableFile(stream.get(), path);
  TrackedBuffer contents(static_cast<char*>(TrackedMalloc(length + 1)));
  contents.get()[length] = '\0';
  ReadExactly(stream.get(), contents.get(), length);
  stream.reset();
  *buffer = contents.release();
  return length;
}
