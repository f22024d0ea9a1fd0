// File names are UTF-8 everywhere inside the programs. On Windows the narrow
// system calls would read them in the ANSI code page and mangle any name
// outside it, so these wrappers hand the system UTF-16; elsewhere they are the
// plain calls. One implementation per host family (native_path_posix.cc,
// native_path_windows.cc).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

std::FILE* OpenNativeFile(const char* path, const char* mode);
int RemoveNativeFile(const char* path);

// True when both names exist and are one file after symbolic links are
// followed, so a hard link or a link to the file counts as the same.
bool AreSameFile(const char* first, const char* second);

// The same for the file that standard output was sent to, if it is one.
bool IsStandardOutputFile(const char* path);

std::filesystem::path PathFromUtf8(const std::string& name);
std::string Utf8FromPath(const std::filesystem::path& path);
