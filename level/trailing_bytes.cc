#include "level/trailing_bytes.h"

#include <algorithm>
#include <cstring>

#include "common/tracked_memory.h"

TrailingBytes trailing_bytes;

namespace {

// Zero bytes up to the next multiple of four are the fill that writers put
// after a lump, as ours does: they are not kept, so that a level written twice
// comes out the same. Fill that is not zero may be data and stays.
int32_t TrailingStart(const char* file_image, int32_t file_length, int32_t lumps_end) {
  int32_t start = lumps_end;
  while (start < file_length && start % 4 != 0 && file_image[start] == 0) ++start;
  return start % 4 == 0 || start == file_length ? start : lumps_end;
}

}  // namespace

int32_t LumpsEnd(const LevelHeader& header) {
  int64_t end = LEVEL_HEADER_SIZE;
  for (const LumpEntry& lump : header.lumps) {
    if (lump.length > 0) end = std::max(end, static_cast<int64_t>(lump.offset) + lump.length);
  }
  return static_cast<int32_t>(std::min<int64_t>(end, INT32_MAX));
}

void KeepTrailingBytes(const char* file_image, int32_t file_length, int32_t lumps_end) {
  DiscardTrailingBytes();
  int32_t start = TrailingStart(file_image, file_length, lumps_end);
  if (start >= file_length) return;
  int32_t length = file_length - start;
  trailing_bytes.bytes = static_cast<char*>(TrackedMalloc(length));
  std::memcpy(trailing_bytes.bytes, file_image + start, static_cast<size_t>(length));
  trailing_bytes.length = length;
  trailing_bytes.file_offset = start;
}

void DiscardTrailingBytes() {
  TrackedFree(trailing_bytes.bytes);
  trailing_bytes = TrailingBytes{};
}
