// The extension block that other tools append after the last lump: the four
// bytes "BSPX", a count, then one 32-byte entry per extension (a 24-byte
// zero-padded name, then the file offset and length of its data), numbers
// little-endian. It starts at the first multiple of four at or after the end
// of the last lump and runs to the end of the file.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int32_t EXTENSION_HEADER_SIZE = 8;
inline constexpr int32_t EXTENSION_ENTRY_SIZE = 32;
inline constexpr int32_t EXTENSION_NAME_SIZE = 24;

enum class TrailingShape {
  kPlainBytes,          // no extension block, or one whose directory is broken: kept as they are
  kExtensionBlock,      // a block whose every extension lies inside it: moved with it
  kUnmovableExtension,  // a block with an extension outside it, which cannot follow it
};

struct TrailingLayout {
  TrailingShape shape = TrailingShape::kPlainBytes;
  int32_t block_start = 0;     // where the block begins among the trailing bytes
  int32_t outside_entry = -1;  // for kUnmovableExtension, the first entry that points outside
};

// Looks at the length bytes that stood at file_offset in the loaded file.
// Reads nothing outside them, whatever the bytes hold.
TrailingLayout ExamineTrailingBytes(const char* bytes, int32_t length, int32_t file_offset);

// Adds distance to the file offset of every entry of a block that
// ExamineTrailingBytes found movable.
void MoveExtensionOffsets(char* block, int32_t distance);

// The name of one entry: up to its first zero byte, at most 24 characters.
std::string_view ExtensionName(const char* block, int32_t entry);
