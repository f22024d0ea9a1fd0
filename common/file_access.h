// File operations that either succeed or end the run with a message, and the
// loader that reads a whole file into one tracked buffer.
#pragma once

#include <cstdint>
#include <cstdio>

std::FILE* OpenForReading(const char* path);
void ReadExactly(std::FILE* stream, void* buffer, int32_t count);
void WriteExactly(std::FILE* stream, const void* buffer, int32_t count);
int32_t StreamLength(std::FILE* stream);

// Reads the whole file at path into a new TrackedMalloc buffer that is
// NUL-terminated one byte past the returned length. Only regular files below
// 2 GiB are accepted.
int32_t LoadWholeFile(const char* path, char** buffer);
