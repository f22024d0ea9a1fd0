/*
 * Checks the in-place conversion of the level tables by filling them with known bytes, converting
 * them and comparing what is left in storage. The tables are process-wide, so the fixture clears
 * and refills them before a test, and a test then overwrites the fields or cluster words it needs.
 * The byte-reversing conversions make swaps visible on a little-endian host, where the host's own
 * conversions change nothing. The last test takes the whole path instead: a level file is built,
 * loaded, compared and converted back to file order.
 */
#include "level/level_byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "level/level_load.h"
#include "level/level_tables.h"
#include "testing/captured_output.h"
#include "testing/every_lump_level.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/record_fields.h"
#include "testing/scratch_dir.h"

namespace {

// With more than one record, a wrong step from one record to the next shows up in the second and
// third.
constexpr int kRecordsPerTable = 3;

// Neighbouring bytes differ by 7, so a turned field cannot look like an unturned one. Lump 1
// starts 32, 39, 46, 53, and its first four-byte field must read 53, 46, 39, 32 once turned.
uint8_t PatternByte(int lump, size_t index) { return static_cast<uint8_t>(lump * 31 + index * 7 + 1); }

class LevelByteOrder : public testing::Test {
 protected:
  // The visibility lump gets no pattern because its first word is a cluster count: pattern bytes
  // there would be taken for a number of pairs to convert. Left at zero, it converts no pairs in
  // tests that do not set it.
  void SetUp() override {
    ClearLevelTables();
    for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
      LumpTable table = LumpTableFor(lump);
      auto* bytes = static_cast<uint8_t*>(table.storage);
      int32_t count = lump == LUMP_VISIBILITY ? 0 : kRecordsPerTable;
      for (size_t i = 0; i < static_cast<size_t>(table.record_size) * count; ++i) bytes[i] = PatternByte(lump, i);
      if (table.count != nullptr) *table.count = count;
    }
  }
  // Takes eight bytes past the filled records as well, so that a conversion running beyond the
  // count changes the snapshot.
  static std::vector<uint8_t> Snapshot(int lump) {
    LumpTable table = LumpTableFor(lump);
    auto* bytes = static_cast<uint8_t*>(table.storage);
    return {bytes, bytes + static_cast<size_t>(table.record_size) * kRecordsPerTable + 8};
  }
};

TEST_F(LevelByteOrder, ReversingConverterTurnsEveryFieldWithItsOwnWidth) {
  ConvertLevelByteOrderWith<ReversedByteOrder>(false);
  for (int lump : RecordLumps()) {
    LumpTable table = LumpTableFor(lump);
    auto* bytes = static_cast<const uint8_t*>(table.storage);
    size_t offset = 0;
    for (int record = 0; record < kRecordsPerTable; ++record) {
      for (int width : RecordFieldWidths(lump)) {
        size_t span = static_cast<size_t>(std::abs(width));
        for (size_t k = 0; k < span; ++k) {
          // A negative width marks bytes that keep their order, such as text. Otherwise the field
          // is mirrored: for a four-byte field at offset 8, byte 8 must hold the pattern of byte
          // 11, and byte 9 that of byte 10.
          size_t source = width < 0 ? offset + k : offset + span - 1 - k;
          ASSERT_EQ(bytes[offset + k], PatternByte(lump, source))
              << table.name << " record " << record << " byte " << offset + k;
        }
        offset += span;
      }
    }
    // The listed widths must add up to the record size, or the later records would be compared at
    // the wrong offsets.
    EXPECT_EQ(offset, static_cast<size_t>(table.record_size) * kRecordsPerTable) << table.name;
    EXPECT_EQ(bytes[offset], 0) << table.name << ": storage past the count was touched";
  }
}

TEST_F(LevelByteOrder, ByteLumpsAreNeverConverted) {
  std::vector<std::vector<uint8_t>> before;
  for (int lump : {LUMP_ENTITIES, LUMP_LIGHTING, LUMP_RESERVED}) before.push_back(Snapshot(lump));
  ConvertLevelByteOrderWith<ReversedByteOrder>(false);
  int i = 0;
  for (int lump : {LUMP_ENTITIES, LUMP_LIGHTING, LUMP_RESERVED}) EXPECT_EQ(Snapshot(lump), before[i++]);
}

// Shows only that the two directions cancel out; which bytes move is settled by the field width
// test above.
TEST_F(LevelByteOrder, ConvertingTwiceRestoresEveryTable) {
  std::vector<std::vector<uint8_t>> before;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) before.push_back(Snapshot(lump));
  ConvertLevelByteOrderWith<ReversedByteOrder>(false);
  ConvertLevelByteOrderWith<ReversedByteOrder>(true);
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) EXPECT_EQ(Snapshot(lump), before[lump]) << lump;
}

// Floats are compared as bits because a NaN is unequal to itself and negative zero equals zero, so
// a float comparison would give the wrong answer for both.
uint32_t BitsOf(float value) { return std::bit_cast<uint32_t>(value); }
float FloatOf(uint32_t bits) { return std::bit_cast<float>(bits); }
uint32_t Turned(uint32_t bits) { return static_cast<uint32_t>(ReverseBytes32(static_cast<int32_t>(bits))); }

// Floats turn as they are stored: signalling NaNs, denormals and negative
// zero keep every bit, in either direction.
TEST_F(LevelByteOrder, FloatsKeepEveryBitWhateverTheyHold) {
  // In order: two signalling NaNs, a quiet NaN, the smallest denormal, negative zero and 1.0.
  // Passing a signalling NaN through a floating-point register can set its quiet bit, turning
  // 0x7F800001 into 0x7FC00001, which the bit comparison catches.
  const uint32_t patterns[] = {0x7F800001u, 0xFFA00001u, 0x7FC00000u, 0x00000001u, 0x80000000u, 0x3F800000u};
  for (uint32_t pattern : patterns) {
    SCOPED_TRACE(testing::Message() << std::hex << pattern);
    planes[0].distance = FloatOf(Turned(pattern));
    texinfo[1].t_axis.y = FloatOf(Turned(pattern));
    models[2].origin.z = FloatOf(Turned(pattern));
    vertexes[0].point.x = FloatOf(Turned(pattern));
    ConvertLevelByteOrderWith<ReversedByteOrder>(false);
    EXPECT_EQ(BitsOf(planes[0].distance), pattern);
    EXPECT_EQ(BitsOf(texinfo[1].t_axis.y), pattern);
    EXPECT_EQ(BitsOf(models[2].origin.z), pattern);
    EXPECT_EQ(BitsOf(vertexes[0].point.x), pattern);
    ConvertLevelByteOrderWith<ReversedByteOrder>(true);
    EXPECT_EQ(BitsOf(planes[0].distance), Turned(pattern));
    EXPECT_EQ(BitsOf(models[2].origin.z), Turned(pattern));
  }
}

// Word 0 is the cluster count and the pairs follow from word 1. The value is stored in the host's
// own order, with no conversion.
void StoreWord(int index, int32_t value) { std::memcpy(visdata.data() + 4 * index, &value, 4); }
// A word as a level file stores it (little-endian), whatever the host's order.
void StoreFileWord(int index, int32_t value) { StoreWord(index, LittleToHost32(value)); }
int32_t WordAt(int index) {
  int32_t value;
  std::memcpy(&value, visdata.data() + 4 * index, 4);
  return value;
}

// The cluster count is read after its conversion when loading and before it
// when writing, so that both directions convert exactly count pairs.
TEST_F(LevelByteOrder, ClusterTableConvertsExactlyItsPairsInBothDirections) {
  for (bool to_file_order : {false, true}) {
    SCOPED_TRACE(to_file_order ? "to file order" : "to host order");
    std::memset(visdata.data(), 0, 64);
    // The count has to be readable at the moment the conversion uses it, so it is stored turned
    // for loading and plain for writing. Taken from the wrong side of its conversion, 3 would read
    // as 50331648.
    StoreWord(0, to_file_order ? 3 : ReverseBytes32(3));
    for (int word = 1; word <= 8; ++word) StoreWord(word, word);
    ConvertLevelByteOrderWith<ReversedByteOrder>(to_file_order);
    EXPECT_EQ(WordAt(0), to_file_order ? ReverseBytes32(3) : 3);
    // Three clusters have two words each, so words 1 to 6 turn while 7 and 8 keep their values.
    for (int word = 1; word <= 6; ++word) EXPECT_EQ(WordAt(word), ReverseBytes32(word)) << word;
    EXPECT_EQ(WordAt(7), 7);
    EXPECT_EQ(WordAt(8), 8);
  }
}

TEST_F(LevelByteOrder, NegativeOrAbsentClusterCountConvertsNoPairs) {
  StoreFileWord(0, -2);
  // Stored in host order, unlike the count: on a big-endian host, converting this word by mistake
  // would change the 5.
  StoreWord(1, 5);
  ConvertLevelByteOrderWith<HostByteOrder>(false);
  EXPECT_EQ(WordAt(0), -2);
  EXPECT_EQ(WordAt(1), 5);
}

TEST_F(LevelByteOrder, ClusterTableLargerThanTheLumpIsRefused) {
  // One cluster more than fits: (1048576 - 4) / 8 gives 131071, and 131072 clusters need 4 + 8 *
  // 131072 = 1048580 bytes.
  StoreFileWord(0, (MAX_MAP_VISDATA - 4) / 8 + 1);
  EXPECT_EQ(StdoutOfStop([] { ConvertLevelByteOrder(false); }),
            Framed("ConvertLevelByteOrder: visdata cluster_count 131072 needs 1048580 bytes, more than the "
                   "1048576 the table holds"));
}

// The records of one record lump of a test level, as the builder holds them.
struct HostRecords {
  const void* data;
  size_t count;
};

HostRecords RecordsOf(const TestLevel& level, int lump) {
  HostLump host = HostLumpFor(level, lump);
  return {host.data, host.bytes / RecordSize(lump)};
}

// On a little-endian host loading changes no byte; on a big-endian one every
// field turns with its own width. Either way the tables must hold the records
// in host order after loading, and the file's bytes again after conversion
// back to file order.
TEST(LevelByteOrderOfThisHost, LoadingBringsEveryFieldIntoHostOrderAndBack) {
  TestLevel level = EveryLumpLevel();
  std::map<int, std::vector<uint8_t>> file_bytes;
  for (int lump : RecordLumps()) {
    HostRecords records = RecordsOf(level, lump);
    file_bytes[lump] = EncodeRecords(lump, records.data, records.count);
  }
  ScratchDir scratch;
  std::string path = scratch.Path("every_lump.bsp");
  WriteFileBytes(path, BuildLevelFile(level));
  // This test runs without the fixture, so it has to clear the tables itself.
  ClearLevelTables();
  LoadBSPFile(path.c_str());

  for (int lump : RecordLumps()) {
    LumpTable table = LumpTableFor(lump);
    HostRecords records = RecordsOf(level, lump);
    ASSERT_EQ(*table.count, static_cast<int32_t>(records.count)) << table.name;
    EXPECT_EQ(std::memcmp(table.storage, records.data, records.count * table.record_size), 0)
        << table.name << " is not in host order after loading";
  }
  int32_t cluster_count;
  std::memcpy(&cluster_count, visdata.data(), 4);
  EXPECT_EQ(cluster_count, 3);
  EXPECT_EQ(WordAt(1), ReadLittle32(level.visdata, 4));
  EXPECT_EQ(WordAt(6), ReadLittle32(level.visdata, 24));
  // The count and three pairs take 4 + 3 * 8 = 28 bytes; what follows must match the file on any
  // host.
  EXPECT_EQ(std::memcmp(visdata.data() + 28, level.visdata.data() + 28, level.visdata.size() - 28), 0)
      << "the bytes after the cluster table are never converted";

  // Relies on the tables still being as loaded, since the host-order count in visdata decides how
  // many pairs turn back.
  ConvertLevelByteOrder(true);
  for (int lump : RecordLumps()) {
    LumpTable table = LumpTableFor(lump);
    const std::vector<uint8_t>& bytes = file_bytes[lump];
    EXPECT_EQ(std::memcmp(table.storage, bytes.data(), bytes.size()), 0) << table.name;
  }
  EXPECT_EQ(std::memcmp(visdata.data(), level.visdata.data(), level.visdata.size()), 0);
}

}  // namespace
