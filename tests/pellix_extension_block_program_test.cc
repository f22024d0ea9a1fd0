// pellix on levels that carry bytes after their last lump: an extension
// block moves with its data, anything else stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "level/level_tables.h"
#include "testing/file_bytes.h"
#include "testing/extension_block_builder.h"
#include "testing/level_builder.h"
#include "testing/real_levels.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

constexpr char kBanner[] =
    "pellix - anti bsp decompiling program version 0.9\n"
    "\n"
    "Keeps one texinfo per set of surface flags for the brush sides of a level.\n"
    "Written by the pellix developers; free to use and share.\n";
constexpr char kSampleReport[] = "    2 unique texinfos from 6\n";

struct Protected {
  ProgramRun run;
  std::vector<uint8_t> output;
};

Protected Protect(const std::vector<uint8_t>& input) {
  ScratchDir scratch;
  std::string input_path = scratch.Path("in.bsp");
  std::string output_path = scratch.Path("out.bsp");
  WriteFileBytes(input_path, input);
  Protected result{RunProgram(PellixProgram(), {input_path, output_path}), {}};
  if (std::filesystem::exists(output_path)) result.output = ReadFileBytes(output_path);
  return result;
}

// The end of the last lump that holds bytes, read from the directory here.
size_t LumpsEnd(const std::vector<uint8_t>& file) {
  size_t end = LEVEL_HEADER_SIZE;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    LumpEntry entry = LumpEntryOf(file, lump);
    if (entry.length > 0) end = std::max(end, static_cast<size_t>(entry.offset) + entry.length);
  }
  return end;
}

size_t Padded(size_t length) { return (length + 3) / 4 * 4; }

enum class Tail { kNone, kMovedBlock, kVerbatim, kDropped };

struct LevelWithTail {
  std::vector<uint8_t> file;
  size_t tail_start;                      // where the fixture put the bytes after the lumps
  std::vector<TestExtension> extensions;  // of the block, when it is one
};

const std::vector<TestExtension> kThreeExtensions = {
    {"FACENORMALS", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"LIGHTGRID_OCTREE", {10, 11}},
    {"DECOUPLED_LM", {12, 13, 14, 15, 16, 17, 18, 19}},
};

// The sample level (its reserved lump holds bytes that the writer drops, so
// the block lands elsewhere in the output; it ends the lumps off a multiple of
// four) with a block after its lumps and their zero fill.
LevelWithTail WithBlock(const std::vector<TestExtension>& extensions, const std::vector<int>& data_order = {}) {
  TestLevel level = SampleLevel();
  level.reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<uint8_t> file = BuildLevelFile(level);
  size_t tail_start = file.size();
  std::vector<uint8_t> block = BuildExtensionBlock(static_cast<int32_t>(tail_start), extensions, data_order);
  file.insert(file.end(), block.begin(), block.end());
  return {file, tail_start, extensions};
}

// Entity text of an odd length stored last, so that the lumps end off a
// multiple of four and the block follows the zero fill.
std::vector<uint8_t> SampleWithEntitiesLast() {
  TestLevel level = SampleLevel();
  LevelLayout layout;
  for (int lump = 1; lump < LEVEL_LUMP_COUNT; ++lump) layout.lump_order.push_back(lump);
  layout.lump_order.push_back(LUMP_ENTITIES);
  std::vector<uint8_t> file = BuildLevelFile(level, layout);
  while (LumpsEnd(file) % 4 != 3) {
    level.entities += "\n";
    file = BuildLevelFile(level, layout);
  }
  return file;
}

// Output stored before the block's own entries would reach past the end of
// the block; the edges lump's bytes shared by surfedges give an input
// shorter than the output, so the block moves to a later offset.
LevelWithTail WithSharedLumpsAndBlock() {
  TestLevel level = SampleLevel();
  for (uint16_t i = 0; i < 10; ++i) level.edges.push_back({i, static_cast<uint16_t>(i + 1)});
  std::vector<uint8_t> file = BuildLevelFile(level);
  LevelLayout shared;
  shared.directory_overrides[LUMP_SURFEDGES] = LumpEntryOf(file, LUMP_EDGES);
  file = BuildLevelFile(level, shared);
  size_t tail_start = file.size();
  std::vector<uint8_t> block = BuildExtensionBlock(static_cast<int32_t>(tail_start), kThreeExtensions);
  file.insert(file.end(), block.begin(), block.end());
  return {file, tail_start, kThreeExtensions};
}

LevelWithTail Unaligned(bool block_at_the_next_multiple_of_four) {
  std::vector<uint8_t> file = SampleWithEntitiesLast();
  size_t end = LumpsEnd(file);
  EXPECT_NE(end % 4, 0u) << "the fixture must end its lumps off a multiple of four";
  file.resize(block_at_the_next_multiple_of_four ? Padded(end) : end);
  size_t tail_start = file.size();
  std::vector<uint8_t> block = BuildExtensionBlock(static_cast<int32_t>(tail_start), kThreeExtensions);
  file.insert(file.end(), block.begin(), block.end());
  return {file, tail_start, kThreeExtensions};
}

LevelWithTail Bent(LevelWithTail level, size_t field_in_block, int32_t value) {
  PutWord(level.file, level.tail_start + field_in_block, value);
  return level;
}

LevelWithTail PlainBytes(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> file = BuildLevelFile(SampleLevel());
  size_t tail_start = file.size();
  file.insert(file.end(), bytes.begin(), bytes.end());
  return {file, tail_start, {}};
}

struct TailCase {
  const char* name;
  LevelWithTail level;
  Tail tail;
  std::string printed_after_report;
};

// The nineteen lumps come out as pellix writes the same level without the
// trailing bytes; what follows them is the block, moved, with every extension
// still reachable through its own entry; or the input's bytes as they were;
// or nothing.
TEST(PellixExtensionBlock, TrailingBytesAreKeptAndExtensionsFollowTheirBlock) {
  constexpr size_t kCount = 4;
  constexpr size_t kFirstOffset = 8 + 24;
  const std::string full_name(24, 'Z');
  const TailCase cases[] = {
      {"no trailing bytes", PlainBytes({}), Tail::kNone, ""},
      {"one extension", WithBlock({{"FACENORMALS", {9, 8, 7, 6, 5}}}), Tail::kMovedBlock, ""},
      {"three extensions", WithBlock(kThreeExtensions), Tail::kMovedBlock, ""},
      {"data in another order than the entries", WithBlock(kThreeExtensions, {2, 0, 1}), Tail::kMovedBlock, ""},
      {"block moving to a later offset", WithSharedLumpsAndBlock(), Tail::kMovedBlock, ""},
      {"lumps ending off a multiple of four", Unaligned(true), Tail::kMovedBlock, ""},
      {"magic right at a lump end off a multiple of four", Unaligned(false), Tail::kVerbatim, ""},
      {"an entry pointing outside the block", Bent(WithBlock(kThreeExtensions), kFirstOffset + 32, 200),
       Tail::kDropped, "Warning: extension block dropped: entry \"LIGHTGRID_OCTREE\" points outside it\n"},
      {"an unterminated name pointing past the end",
       Bent(WithBlock({{full_name, {1, 2, 3, 4}}}), kFirstOffset, 1 << 30), Tail::kDropped,
       "Warning: extension block dropped: entry \"" + full_name + "\" points outside it\n"},
      {"a count too large for the block", Bent(WithBlock(kThreeExtensions), kCount, 4), Tail::kVerbatim, ""},
      {"a negative count", Bent(WithBlock(kThreeExtensions), kCount, -3), Tail::kVerbatim, ""},
      {"a negative offset", Bent(WithBlock(kThreeExtensions), kFirstOffset, -1), Tail::kVerbatim, ""},
      {"plain bytes", PlainBytes({'n', 'o', 't', ' ', 'a', ' ', 'b', 'l', 'o', 'c', 'k'}), Tail::kVerbatim, ""},
  };
  for (const TailCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<uint8_t>& input = test.level.file;
    size_t lumps_end = LumpsEnd(input);
    Protected without_tail = Protect(std::vector<uint8_t>(input.begin(), input.begin() + lumps_end));
    Protected result = Protect(input);
    EXPECT_EQ(result.run.exit_status, 0);
    EXPECT_EQ(result.run.output, kBanner + std::string(kSampleReport) + test.printed_after_report);
    ASSERT_FALSE(without_tail.output.empty());
    ASSERT_GE(result.output.size(), without_tail.output.size());
    const size_t lumps_size = without_tail.output.size();
    EXPECT_TRUE(std::equal(without_tail.output.begin(), without_tail.output.end(), result.output.begin()))
        << "the nineteen lumps differ from a level without trailing bytes";
    std::vector<uint8_t> tail(result.output.begin() + static_cast<std::ptrdiff_t>(lumps_size), result.output.end());

    switch (test.tail) {
      case Tail::kNone:
      case Tail::kDropped:
        EXPECT_TRUE(tail.empty()) << tail.size() << " bytes after the lumps";
        break;
      case Tail::kVerbatim:
        EXPECT_EQ(tail, std::vector<uint8_t>(input.begin() + static_cast<std::ptrdiff_t>(test.level.tail_start),
                                             input.end()));
        break;
      case Tail::kMovedBlock: {
        size_t input_block = test.level.tail_start;
        EXPECT_EQ(tail.size(), input.size() - input_block);
        std::map<std::string, std::vector<uint8_t>> expected;
        for (const TestExtension& extension : test.level.extensions) expected[extension.name] = extension.data;
        ASSERT_EQ(ExtensionsOf(input, input_block), expected) << "the fixture's own block";
        EXPECT_EQ(ExtensionsOf(result.output, lumps_size), expected);
        break;
      }
    }
    Protected twice = Protect(result.output);
    EXPECT_EQ(twice.output, result.output) << "a second run changed the level";
  }
}

TEST(PellixExtensionBlock, RealLevelKeepsItsThreeExtensions) {
  if (RealLevelPaths().empty()) GTEST_SKIP() << "no real levels found in '" << RealLevelsDir() << "'";
  std::vector<uint8_t> input = ReadFileBytes(RealLevelsDir() + "/level04.bsp");
  ASSERT_EQ(input.size(), 418932u);
  Protected once = Protect(input);
  ASSERT_EQ(once.run.exit_status, 0) << once.run.output;
  EXPECT_EQ(once.run.output.find("Warning"), std::string::npos) << once.run.output;

  std::map<std::string, std::vector<uint8_t>> before = ExtensionsOf(input, 358708);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before["FACENORMALS"].size(), 36640u);
  EXPECT_EQ(before["LIGHTGRID_OCTREE"].size(), 2277u);
  EXPECT_EQ(before["DECOUPLED_LM"].size(), 21200u);
  EXPECT_EQ(ExtensionsOf(once.output, Padded(LumpsEnd(once.output))), before);

  Protected twice = Protect(once.output);
  EXPECT_EQ(twice.run.exit_status, 0);
  EXPECT_EQ(twice.output, once.output);
}

}  // namespace
