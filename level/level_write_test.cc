#include "level/level_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/byte_order.h"
#include "common/output/atomic_output.h"
#include "common/tracked_memory.h"
#include "level/carried_lumps.h"
#include "level/level_byte_order.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "level/trailing_bytes.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"
#include "testing/extension_block_builder.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/random_level.h"
#include "testing/real_levels.h"
#include "testing/record_fields.h"
#include "testing/scratch_dir.h"

namespace {


size_t Padded(size_t length) { return (length + 3) / 4 * 4; }

// The tables written to a level file at path, as pellix writes them.
template <typename Order = HostByteOrder>
void WriteLevelFile(const std::string& path) {
  OutputFile output(path.c_str(), "wb");
  WriteBSPFileWith<Order>(output);
  output.Finish();
}

class LevelWrite : public testing::Test {
 protected:
  void SetUp() override { ClearLevelTables(); }

  std::string Save(const std::vector<uint8_t>& bytes) {
    std::string path = scratch_.Path("in" + std::to_string(files_++) + ".bsp");
    WriteFileBytes(path, bytes);
    return path;
  }
  // Loads the file into freshly cleared tables and writes them out again.
  std::vector<uint8_t> LoadAndWrite(const std::vector<uint8_t>& input) {
    ClearLevelTables();
    LoadBSPFile(Save(input).c_str());
    std::string output = scratch_.Path("out" + std::to_string(files_++) + ".bsp");
    WriteLevelFile(output);
    return ReadFileBytes(output);
  }

  ScratchDir scratch_;
  int files_ = 0;
};

// Every lump in the writer's order, each straight after the one before at a
// four-byte boundary with zero fill, holding the input's bytes; lump 16 empty
// after them. Returns what follows it in the file.
std::vector<uint8_t> TailAfterWriterLayout(const std::vector<uint8_t>& input, const std::vector<uint8_t>& written) {
  if (written.size() < static_cast<size_t>(LEVEL_HEADER_SIZE)) {
    ADD_FAILURE() << "only " << written.size() << " bytes written";
    return {};
  }
  EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "TVLK");
  EXPECT_EQ(ReadLittle32(written, 4), 38);
  size_t position = LEVEL_HEADER_SIZE;
  for (int lump : WriterLumpOrder()) {
    SCOPED_TRACE("lump " + std::to_string(lump));
    std::vector<uint8_t> expected = lump == LUMP_RESERVED ? std::vector<uint8_t>() : LumpOf(input, lump);
    LumpEntry entry = LumpEntryOf(written, lump);
    EXPECT_EQ(entry.offset, static_cast<int32_t>(position));
    EXPECT_EQ(entry.length, static_cast<int32_t>(expected.size()));
    if (entry.offset != static_cast<int32_t>(position) || position + Padded(expected.size()) > written.size()) {
      ADD_FAILURE() << "the lumps are not where the writer puts them";
      return {};
    }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin() + position));
    for (size_t fill = position + expected.size(); fill < position + Padded(expected.size()); ++fill) {
      EXPECT_EQ(written[fill], 0) << "fill byte at " << fill;
    }
    position += Padded(expected.size());
  }
  return {written.begin() + static_cast<std::ptrdiff_t>(position), written.end()};
}

TEST_F(LevelWrite, EmptyLevelIsJustTheHeader) {
  std::vector<uint8_t> expected = {'T', 'V', 'L', 'K'};
  AppendLittle32(expected, 38);
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    AppendLittle32(expected, 160);
    AppendLittle32(expected, 0);
  }
  EXPECT_EQ(LoadAndWrite(BuildLevelFile(TestLevel{})), expected);
}

TEST_F(LevelWrite, TwoByteRecordsAndByteLumpsAreFilledToFourBytes) {
  TestLevel level;
  level.leaffaces = {7, 8, 9};
  level.leafbrushes = {4};
  level.entities = std::string(1000, 'x') + "}";
  std::vector<uint8_t> input = BuildLevelFile(level);
  std::vector<uint8_t> written = LoadAndWrite(input);
  EXPECT_EQ(TailAfterWriterLayout(input, written), std::vector<uint8_t>());

  LumpEntry leaffaces_entry = LumpEntryOf(written, LUMP_LEAFFACES);
  EXPECT_EQ(leaffaces_entry.length, 6);
  EXPECT_EQ(LumpEntryOf(written, LUMP_LEAFBRUSHES).offset, leaffaces_entry.offset + 8);
  LumpEntry entdata_entry = LumpEntryOf(written, LUMP_ENTITIES);
  EXPECT_EQ(entdata_entry.length, 1001);
  EXPECT_EQ(LumpEntryOf(written, LUMP_RESERVED).offset, entdata_entry.offset + 1004);
  EXPECT_EQ(written.size(), static_cast<size_t>(entdata_entry.offset) + 1004);
}

TEST_F(LevelWrite, LumpsComeOutInTheWritersOrderWhateverTheInputLayout) {
  RandomLevelFile generated = RandomLevel(7);
  const std::vector<std::vector<int>> input_orders = {
      {},  // index order
      generated.layout.lump_order,
      {WriterLumpOrder().rbegin(), WriterLumpOrder().rend()},  // the writer's order reversed
  };
  for (const std::vector<int>& order : input_orders) {
    LevelLayout layout = generated.layout;
    layout.lump_order = order;
    std::vector<uint8_t> input = BuildLevelFile(generated.level, layout);
    std::vector<uint8_t> written = LoadAndWrite(input);
    EXPECT_EQ(TailAfterWriterLayout(input, written), layout.trailing_bytes);
    EXPECT_EQ(LumpEntryOf(written, LUMP_PLANES).offset, 160);
  }
}

TEST_F(LevelWrite, ReservedLumpIsAlwaysWrittenEmptyAtTheEnd) {
  TestLevel level;
  level.reserved = {1, 2, 3, 4, 5};
  level.entities = "{\n}";
  LevelLayout layout;
  // Lump 16 first in the file, then the others in index order.
  layout.lump_order = {LUMP_RESERVED};
  for (int lump : EveryLump()) {
    if (lump != LUMP_RESERVED) layout.lump_order.push_back(lump);
  }
  std::vector<uint8_t> written = LoadAndWrite(BuildLevelFile(level, layout));
  EXPECT_EQ(reserved[0], 1) << "the loader still keeps the content";
  EXPECT_EQ(LumpEntryOf(written, LUMP_RESERVED).offset, static_cast<int32_t>(written.size()));
  EXPECT_EQ(LumpEntryOf(written, LUMP_RESERVED).length, 0);
  EXPECT_EQ(written.size(), 160u + 4u);
}

TEST_F(LevelWrite, WritingWhatItWroteGivesTheSameBytes) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    RandomLevelFile generated = RandomLevel(seed);
    std::vector<uint8_t> first = LoadAndWrite(BuildLevelFile(generated.level, generated.layout));
    EXPECT_EQ(LoadAndWrite(first), first) << "seed " << seed;
  }
}

TEST_F(LevelWrite, RealLevelsKeepEveryLumpAndRewriteToTheSameBytes) {
  std::vector<std::string> paths = RealLevelPaths();
  if (paths.empty()) GTEST_SKIP() << "no real levels found in '" << RealLevelsDir() << "'";
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> input = ReadFileBytes(path);
    std::vector<uint8_t> first = LoadAndWrite(input);
    std::vector<uint8_t> tail = TailAfterWriterLayout(input, first);
    // Only level04.bsp carries bytes after its lumps: an extension block.
    if (path.ends_with("level04.bsp")) {
      EXPECT_EQ(tail.size(), input.size() - 358708);
      EXPECT_EQ(ExtensionsOf(first, first.size() - tail.size()), ExtensionsOf(input, 358708));
    } else {
      EXPECT_EQ(tail, std::vector<uint8_t>());
    }
    EXPECT_EQ(LoadAndWrite(first), first);
  }
}

// A header word written through the reversing conversions: its bytes are the
// value reversed from host order. On a little-endian host that is what a
// big-endian host writes; on a big-endian host it is the file order itself.
int32_t ReversedWord(const std::vector<uint8_t>& bytes, size_t offset) {
  if (offset + 4 > bytes.size()) throw std::out_of_range("no header word at " + std::to_string(offset));
  int32_t stored;
  std::memcpy(&stored, bytes.data() + offset, 4);
  return ReverseBytes32(stored);
}

std::vector<uint8_t> UsedBytes(int lump) {
  LumpTable table = LumpTableFor(lump);
  const auto* bytes = static_cast<const uint8_t*>(table.storage);
  int32_t length = table.count == nullptr ? 0 : *table.count * table.record_size;
  return {bytes, bytes + length};
}

TEST_F(LevelWrite, BigEndianPathLeavesEveryConvertedFieldInFileOrder) {
  RandomLevelFile generated = RandomLevel(11);
  generated.level.SetClusterCount(3);
  // Words 1 to 6 of the cluster table hold 1 to 6, stored little-endian as a
  // level file holds them.
  for (int word = 1; word <= 6; ++word) {
    int32_t stored = LittleToHost32(word);
    std::memcpy(&generated.level.visdata[4 * word], &stored, 4);
  }
  generated.level.visdata.push_back(0x77);
  LoadBSPFile(Save(BuildLevelFile(generated.level, generated.layout)).c_str());

  // In memory the tables hold the values in host order; the reversing
  // conversions leave every field turned around, in memory and in the file:
  // the order opposite to this host's, worked out from the field widths.
  const FieldOrder reversed = kHostIsLittleEndian ? FieldOrder::kBigEndian : FieldOrder::kLittleEndian;
  std::vector<std::vector<uint8_t>> expected;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    std::vector<uint8_t> bytes = UsedBytes(lump);
    LumpTable table = LumpTableFor(lump);
    if (!RecordFieldWidths(lump).empty()) bytes = EncodeRecords(lump, bytes.data(), *table.count, reversed);
    expected.push_back(bytes);
  }
  for (int word = 0; word <= 6; ++word) {
    auto value = static_cast<uint32_t>(word == 0 ? 3 : word);
    for (int k = 0; k < 4; ++k) {
      int shift = reversed == FieldOrder::kLittleEndian ? k : 3 - k;
      expected[LUMP_VISIBILITY][4 * word + k] = static_cast<uint8_t>(value >> (8 * shift));
    }
  }
  const LevelPlane first_plane = planes[0];
  const LevelTexInfo first_texinfo = texinfo[0];
  const LevelBrushSide first_side = brushsides[0];
  const uint16_t first_leaf_face = leaffaces[0];

  std::string output = scratch_.Path("big_endian.bsp");
  WriteLevelFile<ReversedByteOrder>(output);
  std::vector<uint8_t> written = ReadFileBytes(output);

  EXPECT_EQ(ReversedWord(written, 0), LEVEL_MAGIC);
  EXPECT_EQ(ReversedWord(written, 4), 38);
  int32_t position = LEVEL_HEADER_SIZE;
  for (int lump : WriterLumpOrder()) {
    SCOPED_TRACE(LumpTableFor(lump).name);
    int32_t offset = ReversedWord(written, 8 + 8 * lump);
    int32_t length = ReversedWord(written, 12 + 8 * lump);
    ASSERT_EQ(offset, position);
    if (lump == LUMP_RESERVED) {
      EXPECT_EQ(length, 0);
      continue;
    }
    EXPECT_EQ(UsedBytes(lump), expected[lump]) << "table in memory";
    ASSERT_EQ(length, static_cast<int32_t>(expected[lump].size()));
    EXPECT_TRUE(std::equal(expected[lump].begin(), expected[lump].end(), written.begin() + offset)) << "file bytes";
    position += static_cast<int32_t>(Padded(length));
  }
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + position, written.end()), generated.layout.trailing_bytes);

  // A few fields checked by hand: floats, 16-bit fields and names.
  EXPECT_EQ(planes[0].distance, ReverseBytesFloat(first_plane.distance));
  EXPECT_EQ(planes[0].type, ReverseBytes32(first_plane.type));
  EXPECT_EQ(texinfo[0].surface_flags, ReverseBytes32(first_texinfo.surface_flags));
  EXPECT_STREQ(texinfo[0].texture_name, first_texinfo.texture_name);
  EXPECT_EQ(brushsides[0].texinfo, ReverseBytes16(first_side.texinfo));
  EXPECT_EQ(leaffaces[0], static_cast<uint16_t>(ReverseBytes16(static_cast<int16_t>(first_leaf_face))));
}

// A lump carried past its table goes back in its place in the writer's
// order, byte for byte with zero fill after it, and the next lump follows;
// writing the written file again gives the same bytes.
TEST_F(LevelWrite, LumpsPastTheirTablesGoBackInTheirPlace) {
  TestLevel level = RandomLevel(5).level;
  std::vector<uint8_t> text(MAX_MAP_ENTDATA + 3);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>('a' + i % 26);
  level.raw_lumps[LUMP_ENTITIES] = text;
  level.areas.resize(MAX_MAP_AREAS + 2, LevelArea{3, 4});
  std::vector<uint8_t> input = BuildLevelFile(level);
  const LumpSet read = {LUMP_TEXINFO, LUMP_BRUSHSIDES};

  auto load_and_write = [&](const std::vector<uint8_t>& bytes) {
    ClearLevelTables();
    LoadBSPFile(Save(bytes).c_str(), AfterLastLump::kKeep, read);
    std::string output = scratch_.Path("out" + std::to_string(files_++) + ".bsp");
    WriteLevelFile(output);
    return ReadFileBytes(output);
  };
  std::vector<uint8_t> written = load_and_write(input);
  int32_t position = LEVEL_HEADER_SIZE;
  for (int lump : WriterLumpOrder()) {
    SCOPED_TRACE(lump);
    LumpEntry entry = LumpEntryOf(written, lump);
    ASSERT_EQ(entry.offset, position);
    if (lump == LUMP_RESERVED) {
      EXPECT_EQ(entry.length, 0);
      continue;
    }
    EXPECT_EQ(LumpOf(written, lump), LumpOf(input, lump));
    size_t end = static_cast<size_t>(entry.offset) + entry.length;
    for (size_t fill = end; fill < Padded(end); ++fill) EXPECT_EQ(written.at(fill), 0) << "fill byte " << fill;
    position = static_cast<int32_t>(Padded(end));
  }
  EXPECT_EQ(LumpEntryOf(written, LUMP_ENTITIES).length, MAX_MAP_ENTDATA + 3);
  EXPECT_EQ(load_and_write(written), written);
}

// The writer holds the loader's limit for tables filled any way at all: a
// level of one byte more than the longest file either program reads is
// refused before the output is opened. The carried lump's bytes are never
// read, so its length alone stands in for 2 GiB of them.
TEST_F(LevelWrite, ALevelOneByteLongerThanTheLongestReadableFileIsRefused) {
  static const char kNeverRead[4] = {};
  constexpr int32_t kLighting = 2147483484;  // 160 + this + 3 after the lumps: 2147483647
  carried_lumps[LUMP_LIGHTING] = {kNeverRead, kLighting};
  char* after_the_lumps = static_cast<char*>(TrackedMalloc(3));
  std::memcpy(after_the_lumps, "end", 3);
  KeepTrailingBytes(after_the_lumps, 3, 1000);
  std::string path = scratch_.Path("out.bsp");
  EXPECT_EQ(StdoutOfStop([&] { WriteLevelFile(path); }),
            Framed("WriteBSPFile: " + path + " would be 2147483647 bytes, past the 2147483646 bytes a level file "
                   "can hold"));
  EXPECT_FALSE(std::filesystem::exists(path));
  ClearLevelTables();
}

TEST_F(LevelWrite, UnopenableOutputStops) {
  std::string path = scratch_.Path("missing/out.bsp");
  EXPECT_EQ(StdoutOfStop([&] { WriteLevelFile(path); }),
            Framed("Error opening " + path + ": " + std::strerror(ENOENT)));
}

// A full device takes buffered data without complaint and refuses it only when
// the stream is flushed, so a small level fails at the seek or the close.
TEST_F(LevelWrite, DeviceThatRefusesDataStopsWithAWriteFailure) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this host has no /dev/full";
  for (int32_t light_bytes : {0, 100000}) {
    SCOPED_TRACE(light_bytes);
    ClearLevelTables();
    lightdata_size = light_bytes;
    EXPECT_EQ(StdoutOfStop([] { WriteLevelFile("/dev/full"); }), Framed("File write failure"));
  }
}

#ifndef _WIN32
// A level's directory comes last, so an output that cannot seek gets the
// level only once it is whole: the directory is filled in, not zero.
// (Windows keeps its pipes outside the file system, so there is no such
// output to name there.)
TEST_F(LevelWrite, OutputThatCannotSeekGetsTheWholeLevel) {
  std::string path = scratch_.Path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
  // A reader that is already there lets the writer open the pipe at once;
  // the small level fits in the pipe's buffer.
  int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  num_planes = 2;
  WriteLevelFile(path);
  std::vector<uint8_t> received(4096);
  ssize_t count = read(reader, received.data(), received.size());
  close(reader);
  ASSERT_EQ(count, 160 + 2 * 20);
  EXPECT_EQ(std::string(received.begin(), received.begin() + 4), "TVLK");
  // The planes lump: offset 160, length 40, in file byte order.
  int32_t planes_entry[2];
  std::memcpy(planes_entry, &received[8 + 8 * 1], sizeof planes_entry);
  EXPECT_EQ(LittleToHost32(planes_entry[0]), 160);
  EXPECT_EQ(LittleToHost32(planes_entry[1]), 40);
  EXPECT_EQ(FilesIn(scratch_.path()), std::vector<std::string>{"pipe"});
}
#endif

}  // namespace
