// Builds the extension blocks that some tools append after a level's last
// lump, and reads extensions back out of level files, from its own encoding
// of the block (never the production code's).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TestExtension {
  std::string name;  // at most 24 characters
  std::vector<uint8_t> data;
};

// "BSPX", the count and one entry per extension, then the extensions' data
// in data_order (entry order when empty), each padded to four bytes. The
// entries hold file offsets for a block that starts at block_offset.
std::vector<uint8_t> BuildExtensionBlock(int32_t block_offset, const std::vector<TestExtension>& extensions,
                                         const std::vector<int>& data_order = {});

// Every extension of the block at block_offset of a file, by name, read
// through the block's own entries; a block or an extension outside the file
// throws.
std::map<std::string, std::vector<uint8_t>> ExtensionsOf(const std::vector<uint8_t>& file, size_t block_offset);

// Replaces the little-endian word at offset, for bending a block's fields.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, int32_t value);
