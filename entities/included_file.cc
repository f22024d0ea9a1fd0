#include "entities/included_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/native_path.h"

namespace {

IncludedFile Refused() {
  IncludedFile file;
  file.refused = true;
  return file;
}

IncludedFile Failed(int error) {
  IncludedFile file;
  file.error = error;
  return file;
}

}  // namespace

#ifdef _WIN32
// Windows levels rarely carry links; a device name such as CON would wait for
// the console, so the type is checked before the open.
IncludedFile OpenIncludedFile(const char* name) {
  struct _stat64 status;
  if (_wstat64(WideFromUtf8(name).c_str(), &status) != 0) return Failed(errno);
  if ((status.st_mode & _S_IFMT) != _S_IFREG) return Refused();
  IncludedFile file;
  file.stream = OpenNativeFile(name, "rb");
  if (file.stream == nullptr) return Failed(errno);
  file.size = status.st_size;
  return file;
}
#else
namespace {

// Tells a link that O_NOFOLLOW stopped at from a step that is plainly missing.
bool IsLink(int directory, const std::string& component) {
  struct stat status;
  if (fstatat(directory, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISLNK(status.st_mode);
}

// Opens one step below directory without following a link. O_NONBLOCK keeps
// the open of a pipe from waiting for a writer; it does nothing to a regular
// file.
int OpenStep(int directory, const std::string& component, bool last, int* error, bool* refused) {
  int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (last ? O_NONBLOCK : O_DIRECTORY);
  int descriptor = openat(directory, component.c_str(), flags);
  if (descriptor >= 0) return descriptor;
  *error = errno;
  *refused = *error == ELOOP || IsLink(directory, component);
  return descriptor;
}

}  // namespace

IncludedFile OpenIncludedFile(const char* name) {
  if (name[0] == '\0') return Failed(ENOENT);
  int directory = AT_FDCWD;
  std::string path(name);
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    bool last = slash == std::string::npos;
    std::string component = path.substr(start, last ? std::string::npos : slash - start);
    start = slash + 1;
    if (!last && (component.empty() || component == ".")) continue;
    bool refused = false;
    int error = 0;
    int descriptor = OpenStep(directory, component.empty() ? "." : component, last, &error, &refused);
    if (directory != AT_FDCWD) close(directory);
    if (descriptor < 0) return refused ? Refused() : Failed(error);
    directory = descriptor;
    if (last) break;
  }
  struct stat status;
  if (fstat(directory, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(directory);
    return Refused();
  }
  fcntl(directory, F_SETFL, fcntl(directory, F_GETFL) & ~O_NONBLOCK);
  IncludedFile file;
  file.stream = fdopen(directory, "rb");
  if (file.stream == nullptr) {
    int error = errno;
    close(directory);
    return Failed(error);
  }
  file.size = status.st_size;
  return file;
}
#endif
