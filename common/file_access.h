// File operations that either succeed or end the run with a message, and the
// loader that reads a whole file into one tracked buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

// The longest file the programs read, in bytes: its length and the one byte
// more of a loaded file's terminator fit a signed 32-bit size, which every
// length and offset in a level is. The level writer makes nothing longer, so
// whatever it writes can be read again.
inline constexpr int32_t MAX_LOADABLE_FILE_LENGTH = 2147483646;

// Owns an open stream and closes it when it goes out of scope, so that a stop
// while the stream is open (a refused file, a short read) leaves it closed.
struct StreamClose {
  void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using OwnedStream = std::unique_ptr<std::FILE, StreamClose>;

// Opens path for binary reading; a failure ends the run with "Error opening
// NAME: REASON".
std::FILE* OpenForReading(const char* path);
void ReadExactly(std::FILE* stream, void* buffer, int32_t count);

// Opens the file at path for reading and gives its length, with the checks
// and messages of LoadOpenedFile, for a reader that takes the file in pieces.
std::FILE* OpenLoadableFile(const char* path, int32_t* length);

// Reads the whole of a stream that the caller opened for binary reading into
// a new TrackedMalloc buffer that is NUL-terminated one byte past the
// returned length, and closes the stream. Only regular files of at most
// MAX_LOADABLE_FILE_LENGTH bytes are accepted. path only names the file in
// messages.
int32_t LoadOpenedFile(std::FILE* stream, const char* path, char** buffer);
