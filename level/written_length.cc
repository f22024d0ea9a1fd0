#include "level/written_length.h"

#include "level/extension_block.h"
#include "level/level_tables.h"
#include "level/trailing_bytes.h"

namespace {

int64_t PaddedLength(int32_t length) { return (int64_t{length} + 3) & ~int64_t{3}; }

// Plain bytes are written as they are, a movable extension block from its
// start, and an unmovable one not at all.
int64_t WrittenTrailingLength() {
  if (trailing_bytes.length == 0) return 0;
  TrailingLayout layout = ExamineTrailingBytes(trailing_bytes.bytes, trailing_bytes.length, trailing_bytes.file_offset);
  switch (layout.shape) {
    case TrailingShape::kPlainBytes:
      return trailing_bytes.length;
    case TrailingShape::kUnmovableExtension:
      return 0;
    case TrailingShape::kExtensionBlock:
      return trailing_bytes.length - layout.block_start;
  }
  return trailing_bytes.length;
}

}  // namespace

int64_t WrittenLevelLength(const WrittenLumpLengths& lumps) {
  int64_t length = sizeof(LevelHeader);
  for (int lump_index : LumpWriteOrder()) {
    if (!LumpTableFor(lump_index).written_empty) length += PaddedLength(lumps[static_cast<size_t>(lump_index)]);
  }
  return length + WrittenTrailingLength();
}
