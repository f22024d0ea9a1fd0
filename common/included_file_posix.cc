// Opening an included file on POSIX hosts: one step of the name at a time,
// each below the one before, so that no link on the way is followed.
#include "common/included_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/nonblocking_open_posix.h"

namespace {

// Tells a link that O_NOFOLLOW stopped at from a step that is plainly missing.
bool IsLink(int directory, const std::string& component) {
  struct stat status;
  if (fstatat(directory, component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISLNK(status.st_mode);
}

// Opens one step below directory without following a link. The file itself
// is opened without waiting on a pipe for a writer, though a regular file
// under a lease is waited for.
int OpenStep(int directory, const std::string& component, bool last, int* error, bool* refused) {
  int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
  int descriptor = last ? OpenWithoutWaitingOnAPipe(directory, component.c_str(), flags)
                        : openat(directory, component.c_str(), flags | O_DIRECTORY);
  if (descriptor >= 0) return descriptor;
  *error = errno;
  *refused = *error == ELOOP || IsLink(directory, component);
  return descriptor;
}

}  // namespace

IncludedFile OpenIncludedFile(const char* name) {
  if (name[0] == '\0') return IncludedFile::Failed(ENOENT);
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
    if (descriptor < 0) return refused ? IncludedFile::Refused() : IncludedFile::Failed(error);
    directory = descriptor;
    if (last) break;
  }
  struct stat status;
  if (fstat(directory, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(directory);
    return IncludedFile::Refused();
  }
  IncludedFile file;
  file.stream = fdopen(directory, "rb");
  if (file.stream == nullptr) {
    int error = errno;
    close(directory);
    return IncludedFile::Failed(error);
  }
  file.size = status.st_size;
  return file;
}
