/*
 * Encodes an extension block in two passes and decodes one back into a map. The builder first lays
 * down the header and the entries with zero offsets, then appends the data and patches each entry
 * once its data's place is known. Offsets count from the start of the file, so a block is right
 * only at the block_offset it was built for.
 */
#include "testing/extension_block_builder.h"

#include <stdexcept>

#include "testing/level_builder.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kEntrySize = 32;
constexpr size_t kNameSize = 24;

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
size_t Padded(size_t length) { return (length + 3) / 4 * 4; }

}  // namespace

// Overwrites in place and never grows the vector; at throws std::out_of_range past its end.
void PutWord(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

std::vector<uint8_t> BuildExtensionBlock(int32_t block_offset, const std::vector<TestExtension>& extensions,
                                         const std::vector<int>& data_order) {
  std::vector<int> order = data_order;
  if (order.empty()) {
    for (size_t i = 0; i < extensions.size(); ++i) order.push_back(static_cast<int>(i));
  }
  std::vector<uint8_t> block = {'B', 'S', 'P', 'X'};
  AppendLittle32(block, static_cast<int32_t>(extensions.size()));
  for (const TestExtension& extension : extensions) {
    if (extension.name.size() > kNameSize) throw std::invalid_argument("extension name too long");
    std::vector<uint8_t> name(kNameSize, 0);
    std::copy(extension.name.begin(), extension.name.end(), name.begin());
    block.insert(block.end(), name.begin(), name.end());
    AppendLittle32(block, 0);
    AppendLittle32(block, static_cast<int32_t>(extension.data.size()));
  }
  // An index missing from data_order leaves its entry with offset 0 and its real length; a
  // repeated one points the entry at the last copy.
  for (int index : order) {
    const TestExtension& extension = extensions.at(static_cast<size_t>(index));
    size_t entry = kHeaderSize + kEntrySize * static_cast<size_t>(index);
    // The size before the insert is where the data will start. With three entries the first data
    // lies at 8 + 96 = 104, so a block at 1000 stores 1104.
    PutWord(block, entry + kNameSize, block_offset + static_cast<int32_t>(block.size()));
    block.insert(block.end(), extension.data.begin(), extension.data.end());
    block.resize(Padded(block.size()), 0);
  }
  return block;
}

std::map<std::string, std::vector<uint8_t>> ExtensionsOf(const std::vector<uint8_t>& file, size_t block_offset) {
  if (block_offset + kHeaderSize > file.size() || std::string(file.begin() + block_offset,
                                                              file.begin() + block_offset + 4) != "BSPX") {
    throw std::out_of_range("no extension block at " + std::to_string(block_offset));
  }
  int32_t count = ReadLittle32(file, block_offset + 4);
  std::map<std::string, std::vector<uint8_t>> extensions;
  for (int32_t i = 0; i < count; ++i) {
    size_t entry = block_offset + kHeaderSize + kEntrySize * static_cast<size_t>(i);
    if (entry + kEntrySize > file.size()) throw std::out_of_range("extension entry outside the file");
    std::string name(file.begin() + entry, file.begin() + entry + kNameSize);
    // A name that fills its 24 bytes has no zero; find then returns npos and substr keeps it
    // whole.
    name = name.substr(0, name.find('\0'));
    int32_t offset = ReadLittle32(file, entry + kNameSize);
    int32_t length = ReadLittle32(file, entry + kNameSize + 4);
    if (offset < 0 || length < 0 || static_cast<size_t>(offset) + length > file.size()) {
      throw std::out_of_range("extension " + name + " outside the file");
    }
    extensions[name] = {file.begin() + offset, file.begin() + offset + length};
  }
  return extensions;
}
