/*
 * Finds an extension block among the bytes after the last lump, tells whether it can be moved, and
 * shifts its offsets when it is. ExamineTrailingBytes has to come first, since
 * MoveExtensionOffsets and ExtensionName use the block's count and entries with no bounds check of
 * their own. Words are copied with memcpy, so the block may start at any address.
 */
#include "level/extension_block.h"

#include <cstring>

#include "common/byte_order.h"

namespace {

constexpr char kExtensionMagic[4] = {'B', 'S', 'P', 'X'};

int32_t ReadWord(const char* at) {
  int32_t stored;
  std::memcpy(&stored, at, 4);
  return LittleToHost32(stored);
}

void StoreWord(char* at, int32_t value) {
  int32_t stored = LittleToHost32(value);
  std::memcpy(at, &stored, 4);
}

const char* EntryAt(const char* block, int32_t entry) {
  return block + EXTENSION_HEADER_SIZE + static_cast<int64_t>(entry) * EXTENSION_ENTRY_SIZE;
}

struct ExtensionEntry {
  int32_t offset;
  int32_t length;
};

ExtensionEntry ReadEntry(const char* block, int32_t entry) {
  const char* at = EntryAt(block, entry) + EXTENSION_NAME_SIZE;
  return {ReadWord(at), ReadWord(at + 4)};
}

// The count is read only once the header is known to be there, and trusted
// only when all its entries fit before the end.
int32_t DirectoryCount(const char* block, int32_t block_length) {
  if (block_length < EXTENSION_HEADER_SIZE || std::memcmp(block, kExtensionMagic, 4) != 0) return -1;
  int32_t count = ReadWord(block + 4);
  if (count < 0) return -1;
  // In 64 bits a count of INT32_MAX gives about 68.7 billion bytes and is turned down, where a
  // 32-bit product would overflow.
  int64_t directory_end = EXTENSION_HEADER_SIZE + static_cast<int64_t>(count) * EXTENSION_ENTRY_SIZE;
  return directory_end <= block_length ? count : -1;
}

}  // namespace

TrailingLayout ExamineTrailingBytes(const char* bytes, int32_t length, int32_t file_offset) {
  TrailingLayout plain;
  // Alignment counts from the start of the file, not of the buffer: a file_offset of 4001 rounds
  // up to 4004, so block_start is 3.
  int64_t block_file_start = (static_cast<int64_t>(file_offset) + 3) & ~int64_t{3};
  int64_t block_start = block_file_start - file_offset;
  if (block_start >= length) return plain;
  const char* block = bytes + block_start;
  int32_t count = DirectoryCount(block, static_cast<int32_t>(length - block_start));
  if (count < 0) return plain;
  // A negative field in any entry makes the whole block plain bytes, so this pass must finish
  // before the next one settles on an outside entry.
  for (int32_t entry = 0; entry < count; ++entry) {
    ExtensionEntry read = ReadEntry(block, entry);
    if (read.offset < 0 || read.length < 0) return plain;
  }

  TrailingLayout layout;
  layout.shape = TrailingShape::kExtensionBlock;
  layout.block_start = static_cast<int32_t>(block_start);
  int64_t file_end = static_cast<int64_t>(file_offset) + length;
  for (int32_t entry = 0; entry < count; ++entry) {
    ExtensionEntry read = ReadEntry(block, entry);
    // Entry offsets are file positions, and the 64-bit sum cannot overflow. Data that ends exactly
    // at file_end is still inside.
    if (read.offset < block_file_start || static_cast<int64_t>(read.offset) + read.length > file_end) {
      layout.shape = TrailingShape::kUnmovableExtension;
      layout.outside_entry = entry;
      break;
    }
  }
  return layout;
}

void MoveExtensionOffsets(char* block, int32_t distance) {
  int32_t count = ReadWord(block + 4);
  for (int32_t entry = 0; entry < count; ++entry) {
    char* offset_field = block + EXTENSION_HEADER_SIZE + static_cast<int64_t>(entry) * EXTENSION_ENTRY_SIZE +
                         EXTENSION_NAME_SIZE;
    StoreWord(offset_field, ReadWord(offset_field) + distance);
  }
}

std::string_view ExtensionName(const char* block, int32_t entry) {
  const char* name = EntryAt(block, entry);
  // A name of 24 characters has no zero byte; the search must not run on into the offset. The
  // returned view points into block.
  const void* zero = std::memchr(name, 0, EXTENSION_NAME_SIZE);
  size_t length = zero == nullptr ? EXTENSION_NAME_SIZE : static_cast<size_t>(static_cast<const char*>(zero) - name);
  return {name, length};
}
