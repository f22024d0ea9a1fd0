// File names on POSIX hosts: the system takes UTF-8 names as they are.
#include "common/native_path.h"

#include <sys/stat.h>

#include <cstdio>

std::FILE* OpenNativeFile(const char* path, const char* mode) { return std::fopen(path, mode); }

int RemoveNativeFile(const char* path) { return std::remove(path); }

bool AreSameFile(const char* first, const char* second) {
  struct stat a;
  struct stat b;
  return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only a regular file can be the input; a terminal or a pipe never matches.
bool IsStandardOutputFile(const char* path) {
  struct stat a;
  struct stat b;
  return fstat(fileno(stdout), &a) == 0 && S_ISREG(a.st_mode) && stat(path, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

std::filesystem::path PathFromUtf8(const std::string& name) { return std::filesystem::path(name); }

std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

