#include "testing/record_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "level/level_tables.h"
#include "testing/level_builder.h"

namespace {

TEST(RecordFields, EveryRecordLumpIsCoveredToItsLastByte) {
  EXPECT_EQ(RecordLumps().size(), 15u);
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    LumpTable table = LumpTableFor(lump);
    int covered = 0;
    for (int width : RecordFieldWidths(lump)) covered += std::abs(width);
    bool byte_lump = lump == LUMP_ENTITIES || lump == LUMP_VISIBILITY || lump == LUMP_LIGHTING ||
                     lump == LUMP_RESERVED;
    EXPECT_EQ(covered, byte_lump ? 0 : table.record_size) << table.name;
  }
}

// Every lump has one row, and each of the two orders names every lump once.
TEST(RecordFields, EveryLumpHasARowAndAPlaceInBothOrders) {
  std::vector<int> index_order;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) index_order.push_back(lump);
  EXPECT_EQ(EveryLump(), index_order);
  for (const std::vector<int>* order : {&LoaderCheckOrder(), &WriterLumpOrder()}) {
    std::vector<int> sorted = *order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, index_order);
  }
}

// Bytes written out by hand: the widths come from the format, not from the
// table under test.
TEST(RecordFields, EncodesEachFieldWithItsWidthInEitherOrder) {
  LevelBrushSide side{0x1234, -2};
  EXPECT_EQ(EncodeRecords(LUMP_BRUSHSIDES, &side, 1), (std::vector<uint8_t>{0x34, 0x12, 0xFE, 0xFF}));
  EXPECT_EQ(EncodeRecords(LUMP_BRUSHSIDES, &side, 1, FieldOrder::kBigEndian),
            (std::vector<uint8_t>{0x12, 0x34, 0xFF, 0xFE}));

  LevelTexInfo info = TexInfoRecord("ab", {1, 0, 0}, 0, {0, 0, 0}, 0, 0x01020304, 0);
  std::vector<uint8_t> bytes = EncodeRecords(LUMP_TEXINFO, &info, 1, FieldOrder::kBigEndian);
  ASSERT_EQ(bytes.size(), 76u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x3F, 0x80, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.begin() + 36), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(bytes[40], 'a') << "the name is stored as it is";
  EXPECT_EQ(bytes[41], 'b');
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 72, bytes.end()), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(RecordFields, DecodingGivesBackTheRecords) {
  LevelFace faces[2] = {{1, -2, 70000, 5, -1, {1, 2, 3, 4}, -9}, {65535, 7, -1, -300, 12, {9, 8, 7, 6}, 1 << 30}};
  std::vector<uint8_t> bytes = EncodeRecords(LUMP_FACES, faces, 2);
  LevelFace decoded[2];
  DecodeRecords(LUMP_FACES, bytes, decoded);
  EXPECT_EQ(std::memcmp(decoded, faces, sizeof faces), 0);
}

}  // namespace

namespace {

// The level library keeps its own record layouts for byte order; the builder's
// widths are written out apart from them, so the two must tell the same story
// for every lump: a field the library turns with the wrong width, or a name it
// turns at all, shows here.
std::vector<int> LibraryWidths(const LumpTable& table) {
  std::vector<int> widths;
  for (const FieldRun& run : table.fields) {
    if (run.kind == FieldKind::kBytes) {
      widths.push_back(-run.count);
      continue;
    }
    for (int k = 0; k < run.count; ++k) widths.push_back(run.kind == FieldKind::kHalf ? 2 : 4);
  }
  return widths;
}

TEST(RecordFields, AgreeWithTheLibrarysRecordLayouts) {
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    const LumpTable& table = LumpTableFor(lump);
    EXPECT_EQ(LibraryWidths(table), RecordFieldWidths(lump)) << table.name;
    EXPECT_EQ(static_cast<size_t>(table.record_size), RecordSize(lump)) << table.name;
  }
}

}  // namespace
