/*
 * Checks the extension block code on blocks made by the test builder, then damaged one field at a
 * time. The first test runs a table of byte strings through ExamineTrailingBytes and compares the
 * whole layout, the second moves a block and compares every byte, and the third reads names of
 * different lengths. The damaged cases start from one good block standing at kLumpsEnd, so each
 * differs from a valid block only in what its name says.
 */
#include "level/extension_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "testing/extension_block_builder.h"
#include "testing/level_builder.h"

namespace {

constexpr int32_t kLumpsEnd = 4000;  // where the trailing bytes stood in a file

// The entries hold file offsets, so block_offset must be the place in the file where the block
// will stand; otherwise its data would seem to lie outside it.
std::vector<uint8_t> TwoExtensions(int32_t block_offset) {
  return BuildExtensionBlock(block_offset, {{"FACENORMALS", {1, 2, 3, 4, 5}}, {"LIGHTGRID", {6, 7}}});
}

// The first extension's entry, fields at these offsets in the block.
constexpr size_t kCountField = 4;
constexpr size_t kFirstOffsetField = 8 + 24;
constexpr size_t kFirstLengthField = 8 + 28;
// The second entry starts 32 bytes after the first, which puts its offset field at 8 + 32 + 24 =
// 64.
constexpr size_t kSecondOffsetField = 8 + 32 + 24;

struct ExamineCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int32_t file_offset;
  TrailingShape shape;
  int32_t block_start;
  int32_t outside_entry;
};

// Takes the block by value, so the caller's good block stays whole for the next case and calls can
// be nested to bend two fields.
std::vector<uint8_t> Bent(std::vector<uint8_t> block, size_t field, int32_t value) {
  PutWord(block, field, value);
  return block;
}

// Puts zero bytes before the block, as when the last lump ends off a multiple of four.
std::vector<uint8_t> AfterFill(size_t fill, const std::vector<uint8_t>& block) {
  std::vector<uint8_t> bytes(fill + block.size(), 0);
  std::copy(block.begin(), block.end(), bytes.begin() + static_cast<std::ptrdiff_t>(fill));
  return bytes;
}

TEST(ExtensionBlock, ExamineTellsBlocksFromOtherBytesWithoutReadingPastThem) {
  const std::vector<uint8_t> good = TwoExtensions(kLumpsEnd);
  const std::vector<uint8_t> empty_block = BuildExtensionBlock(kLumpsEnd, {});
  std::vector<uint8_t> magic_only = {'B', 'S', 'P', 'X'};
  std::vector<uint8_t> lower_case = good;
  lower_case[3] = 'x';
  std::vector<uint8_t> short_directory = good;
  // One byte less than two full entries: the count still says 2, but a directory of 72 bytes does
  // not fit in 71.
  short_directory.resize(8 + 32 + 31);

  // Cases that end as plain bytes expect block_start 0 and outside_entry -1, the defaults of an
  // untouched layout, even where a block was partly read. The second extension holds 2 bytes, so
  // an offset 2 before the end just fits and one 1 before the end does not. In the overflow case
  // both fields are 2147483645; a 32-bit sum would wrap to -6 and look as if it lay inside. A
  // negative length in the second entry outranks a first entry that points outside.
  const ExamineCase cases[] = {
      {"plain bytes", {0xDE, 0xAD, 0xBE}, kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"magic without a count", magic_only, kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"other magic", lower_case, kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"no extensions", empty_block, kLumpsEnd, TrailingShape::kExtensionBlock, 0, -1},
      {"two extensions", good, kLumpsEnd, TrailingShape::kExtensionBlock, 0, -1},
      {"after three fill bytes", AfterFill(3, TwoExtensions(kLumpsEnd + 4)), kLumpsEnd + 1,
       TrailingShape::kExtensionBlock, 3, -1},
      {"fill bytes and nothing after", {0, 0, 0}, kLumpsEnd + 1, TrailingShape::kPlainBytes, 0, -1},
      {"magic off the multiple of four", TwoExtensions(kLumpsEnd + 1), kLumpsEnd + 1, TrailingShape::kPlainBytes, 0,
       -1},
      {"second entry cut short", short_directory, kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"count one too many", Bent(good, kCountField, 3), kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"count at the limit", Bent(good, kCountField, INT32_MAX), kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"negative count", Bent(good, kCountField, -1), kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"negative offset", Bent(good, kFirstOffsetField, -4), kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"negative length", Bent(good, kFirstLengthField, -1), kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"negative length after an outside entry", Bent(Bent(good, kFirstOffsetField, 100), kFirstLengthField + 32, -1),
       kLumpsEnd, TrailingShape::kPlainBytes, 0, -1},
      {"data in the lumps before", Bent(good, kFirstOffsetField, kLumpsEnd - 4), kLumpsEnd,
       TrailingShape::kUnmovableExtension, 0, 0},
      {"data past the end", Bent(good, kSecondOffsetField, kLumpsEnd + static_cast<int32_t>(good.size()) - 1),
       kLumpsEnd, TrailingShape::kUnmovableExtension, 0, 1},
      {"data ending at the end", Bent(good, kSecondOffsetField, kLumpsEnd + static_cast<int32_t>(good.size()) - 2),
       kLumpsEnd, TrailingShape::kExtensionBlock, 0, -1},
      {"offset and length that overflow 32 bits",
       Bent(Bent(good, kFirstOffsetField, INT32_MAX - 2), kFirstLengthField, INT32_MAX - 2), kLumpsEnd,
       TrailingShape::kUnmovableExtension, 0, 0},
  };
  for (const ExamineCase& test : cases) {
    SCOPED_TRACE(test.name);
    // An allocation of exactly the bytes' size, so that a read past them is
    // caught under AddressSanitizer.
    std::vector<char> bytes(test.bytes.begin(), test.bytes.end());
    TrailingLayout layout = ExamineTrailingBytes(bytes.data(), static_cast<int32_t>(bytes.size()), test.file_offset);
    EXPECT_EQ(layout.shape, test.shape);
    EXPECT_EQ(layout.block_start, test.block_start);
    EXPECT_EQ(layout.outside_entry, test.outside_entry);
  }
}

// The offsets move in the file's little-endian order on every host; names,
// lengths and data stay byte for byte.
TEST(ExtensionBlock, MovingChangesOnlyTheOffsetFields) {
  // The distances cover both signs, no move at all, and one too large for 16 bits. With -3992 the
  // first offset goes from 4072 to 80, so it stays positive.
  for (int32_t distance : {-3992, 0, 12, 70000}) {
    SCOPED_TRACE(distance);
    std::vector<uint8_t> block = TwoExtensions(kLumpsEnd);
    std::vector<uint8_t> expected = block;
    PutWord(expected, kFirstOffsetField, ReadLittle32(block, kFirstOffsetField) + distance);
    PutWord(expected, kSecondOffsetField, ReadLittle32(block, kSecondOffsetField) + distance);
    std::vector<char> moved(block.begin(), block.end());
    MoveExtensionOffsets(moved.data(), distance);
    EXPECT_EQ(std::vector<uint8_t>(moved.begin(), moved.end()), expected);
  }
  // The loop above finds the fields through the same constants for both sides, so these lines tie
  // the constants and the builder to worked values: the first data starts at 4000 + 8 + 64 = 4072,
  // and the second at 4080, since the five bytes before it are followed by three of padding.
  std::vector<uint8_t> first = TwoExtensions(kLumpsEnd);
  EXPECT_EQ(ReadLittle32(first, kFirstOffsetField), kLumpsEnd + 8 + 64);
  EXPECT_EQ(ReadLittle32(first, kSecondOffsetField), kLumpsEnd + 8 + 64 + 8);
}

// The three entries have no data, only names: one shorter than its field, one that fills all 24
// bytes, and one whose first byte is already zero.
TEST(ExtensionBlock, NamesStopAtTheirFirstZeroOrAfterTwentyFourCharacters) {
  const std::string full(24, 'N');
  std::vector<uint8_t> block = BuildExtensionBlock(0, {{"DECOUPLED_LM", {}}, {full, {}}, {"", {}}});
  block[8 + 32 + 24] = 'X';  // the offset right after an unterminated name is not part of it
  std::vector<char> bytes(block.begin(), block.end());
  EXPECT_EQ(ExtensionName(bytes.data(), 0), "DECOUPLED_LM");
  EXPECT_EQ(ExtensionName(bytes.data(), 1), full);
  EXPECT_EQ(ExtensionName(bytes.data(), 2), "");
}

}  // namespace
