// The bytes a level file holds after the end of its last lump. Other tools
// store extension data there that engines read, so the loader keeps them for
// the writer to put back after its own lumps.
#pragma once

#include <cstdint>

#include "level/level_records.h"

struct TrailingBytes {
  char* bytes = nullptr;    // a tracked buffer, null when there are none
  int32_t length = 0;
  int32_t file_offset = 0;  // where the first of them stood in the loaded file
};
extern TrailingBytes trailing_bytes;

// The end of the last non-empty lump, never inside the header. An empty lump
// holds no bytes, so where its entry points says nothing about the file.
int32_t LumpsEnd(const LevelHeader& header);

// How many of the first bytes after lumps_end are the zero fill up to the next
// multiple of four, which is not kept: bytes holds the first
// min(length, 3) of the length bytes that follow.
int32_t TrailingFillLength(const char* bytes, int32_t length, int32_t lumps_end);

// Takes over a tracked buffer of length bytes that stood at file_offset,
// replacing what an earlier load kept.
void KeepTrailingBytes(char* bytes, int32_t length, int32_t file_offset);

// Releases the kept bytes and forgets them.
void DiscardTrailingBytes();
