// What the file access asks of the system, one implementation per host family
// (file_access_posix.cc, file_access_windows.cc), which also implement
// OpenForReading.
#pragma once

#include <cstdio>

// The length of the regular file that stream reads; false for a pipe, a
// device or a folder, or when the system cannot say.
bool RegularFileLength(std::FILE* stream, long long* length);
