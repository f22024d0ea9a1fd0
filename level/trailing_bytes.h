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

// Copies the length bytes that followed lumps_end in the file, less the zero
// fill up to the next multiple of four, replacing what an earlier load kept.
void KeepTrailingBytes(const char* bytes, int32_t length, int32_t lumps_end);

// Releases the kept bytes and forgets them.
void DiscardTrailingBytes();
