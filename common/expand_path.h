// Resolves a file name named in a script against the base directory, which the
// tools never set, so a name always reads as written.
#pragma once

inline constexpr int BASE_DIRECTORY_SIZE = 1024;
extern char base_directory[BASE_DIRECTORY_SIZE];

// Returns name itself when it is absolute (a leading slash or backslash, or a
// drive letter and colon), else a shared buffer that the next call overwrites.
const char* ExpandPath(const char* name);
