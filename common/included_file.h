// Opens a file that entity text names with "$include". A level usually comes
// from someone else, so only a regular file inside the working directory's
// tree is opened: no symbolic link is followed, and a pipe or a device is
// turned away before anything could block on it. One implementation per host
// family (included_file_posix.cc, included_file_windows.cc).
#pragma once

#include <cstdint>
#include <cstdio>

struct IncludedFile {
  std::FILE* stream = nullptr;  // open for binary reading when the file was accepted
  int64_t size = 0;
  bool refused = false;  // a link, or no regular file: not to be read at all
  int error = 0;         // the system error when neither opened nor refused

  static IncludedFile Refused() {
    IncludedFile file;
    file.refused = true;
    return file;
  }
  static IncludedFile Failed(int error) {
    IncludedFile file;
    file.error = error;
    return file;
  }
};

// The name is relative to the working directory and has no ".." step.
IncludedFile OpenIncludedFile(const char* name);
