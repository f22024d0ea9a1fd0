#include "level/trailing_bytes.h"

#include <algorithm>
#include <cstring>

#include "common/tracked_memory.h"

TrailingBytes trailing_bytes;

// Zero bytes up to the next multiple of four are the fill that writers put
// after a lump, as ours does: they are not kept, so that a level written twice
// comes out the same. Fill that is not zero may be data and stays.
int32_t TrailingFillLength(const char* bytes, int32_t length, int32_t lumps_end) {
  int32_t fill = 0;
  while (fill < length && (lumps_end + fill) % 4 != 0 && bytes[fill] == 0) ++fill;
  return (lumps_end + fill) % 4 == 0 || fill == length ? fill : 0;
}

int32_t LumpsEnd(const LevelHeader& header) {
  int64_t end = LEVEL_HEADER_SIZE;
  for (const LumpEntry& lump : header.lumps) {
    if (lump.length > 0) end = std::max(end, static_cast<int64_t>(lump.offset) + lump.length);
  }
  return static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
}

void KeepTrailingBytes(char* bytes, int32_t length, int32_t file_offset) {
  DiscardTrailingBytes();
  trailing_bytes.bytes = bytes;
  trailing_bytes.length = length;
  trailing_bytes.file_offset = file_offset;
}

void DiscardTrailingBytes() {
  TrackedFree(trailing_bytes.bytes);
  trailing_bytes = TrailingBytes{};
}
