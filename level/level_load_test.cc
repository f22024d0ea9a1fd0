/*
 * Loads level files built in a scratch directory and compares the process-wide tables, the kept
 * bytes and the tracked memory count with what went into the file. A test describes a level, bends
 * the file layout where it wants a fault, writes the file, and then either loads it or captures
 * the message with which the load stops. Tables and kept bytes outlive a load, so the fixture
 * clears them before a test, and a test that must not see an earlier load's leftovers clears them
 * again itself. Memory checks compare against a count taken just before the load.
 */
#include "level/level_load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

#include "common/tracked_memory.h"
#include "level/carried_lumps.h"
#include "level/level_tables.h"
#include "level/trailing_bytes.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/record_fields.h"
#include "testing/scratch_dir.h"

namespace {


class LevelLoad : public testing::Test {
 protected:
  void SetUp() override { ClearLevelTables(); }

  // The running number gives files written by one test different names, so an earlier path stays
  // valid after another call.
  std::string Write(const TestLevel& level, const LevelLayout& layout = {}) {
    std::string path = scratch_.Path("level" + std::to_string(files_++) + ".bsp");
    WriteFileBytes(path, BuildLevelFile(level, layout));
    return path;
  }
  // Loads with the default arguments, as a writer that reads all lumps, so a lump past its table
  // is a fault here.
  std::string StopOutput(const std::string& path) {
    return StdoutOfStop([&] { LoadBSPFile(path.c_str()); });
  }

  ScratchDir scratch_;
  int files_ = 0;
};

// ExpectLoadedAsSmallLevel repeats these values as literals, so a change here needs the matching
// change there.
TestLevel SmallLevel() {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  level.AddTexInfo("base/floor", {1, 0, 0}, 8, {0, -1, 0}, 16, 512, 7);
  int brush = level.AddBoxBrush({-16, -16, -16}, {16, 16, 16});
  level.AddModel({static_cast<uint16_t>(brush)});
  level.leaffaces = {1, 2, 3};
  level.lightdata = {9, 8, 7};
  // Two clusters make a visibility lump of 4 + 2 * 8 = 20 bytes, the visdata_size expected after a
  // full load.
  level.SetClusterCount(2);
  return level;
}

// Expects the whole level, including the entity, lighting and visibility lumps, so it suits only
// loads that read all of those.
void ExpectLoadedAsSmallLevel() {
  const std::string text = "{\n\"classname\" \"worldspawn\"\n}\n";
  EXPECT_EQ(entdata_size, static_cast<int32_t>(text.size()));
  EXPECT_EQ(std::string(entdata.data(), text.size()), text);
  EXPECT_EQ(num_planes, 6);
  EXPECT_EQ(planes[1].normal.x, -1.0f);
  // The box side at x = -16 has normal -1 along x, and -1 * -16 gives the distance 16.
  EXPECT_EQ(planes[1].distance, 16.0f);
  EXPECT_EQ(num_texinfo, 1);
  EXPECT_EQ(texinfo[0].surface_flags, 512);
  EXPECT_EQ(texinfo[0].t_offset, 16.0f);
  EXPECT_STREQ(texinfo[0].texture_name, "base/floor");
  EXPECT_EQ(num_brushes, 1);
  EXPECT_EQ(brushes[0].side_count, 6);
  EXPECT_EQ(num_brush_sides, 6);
  EXPECT_EQ(brushsides[5].plane_index, 5);
  EXPECT_EQ(num_models, 1);
  EXPECT_EQ(models[0].root_node, -1);
  EXPECT_EQ(num_leafs, 1);
  EXPECT_EQ(num_leaf_brushes, 1);
  EXPECT_EQ(num_leaf_faces, 3);
  EXPECT_EQ(leaffaces[2], 3);
  EXPECT_EQ(lightdata_size, 3);
  EXPECT_EQ(visdata_size, 20);
}

TEST_F(LevelLoad, FillsEveryTableAndCount) {
  LoadBSPFile(Write(SmallLevel()).c_str());
  ExpectLoadedAsSmallLevel();
}

TEST_F(LevelLoad, LumpOrderInTheFileDoesNotMatter) {
  LevelLayout layout;
  // Neither the index order nor the loader's nor the writer's.
  layout.lump_order = {LoaderCheckOrder().rbegin(), LoaderCheckOrder().rend()};
  // A writer's load reads these bytes before the lumps, so the stream has to come back from the
  // end of the file to fill the tables.
  layout.trailing_bytes = {1, 2, 3, 4, 5};
  LoadBSPFile(Write(SmallLevel(), layout).c_str());
  ExpectLoadedAsSmallLevel();
}

TEST_F(LevelLoad, OverlappingLumpsBothLoad) {
  TestLevel level;
  level.lightdata = {1, 2, 3, 4, 5, 6, 7, 8};
  // Built once without the override, only to learn where the lighting lump lands; its directory
  // entry lies 8 bytes per lump after the two leading words.
  std::vector<uint8_t> file = BuildLevelFile(level);
  int32_t light_offset = ReadLittle32(file, 8 + 8 * LUMP_LIGHTING);
  LevelLayout layout;
  // The entity lump names the third to sixth lighting bytes. The loader reads in offset order, so
  // after the lighting lump it must seek back six bytes, from light_offset + 8 to light_offset +
  // 2.
  layout.directory_overrides[LUMP_ENTITIES] = {light_offset + 2, 4};
  LoadBSPFile(Write(level, layout).c_str());
  EXPECT_EQ(lightdata_size, 8);
  EXPECT_EQ(entdata_size, 4);
  EXPECT_EQ(std::string(entdata.data(), 4), std::string("\3\4\5\6"));
}

struct TrailingCase {
  const char* name;
  int32_t lumps_end_modulo_four;  // the entity text, stored last, is lengthened to end there
  std::vector<uint8_t> after_lumps;  // right after the last lump's end, before any builder fill
  std::map<int, LumpEntry> overrides;
  std::vector<uint8_t> kept;
  // The length of the skipped fill; not looked at when nothing is kept.
  int32_t kept_offset_from_lumps_end;
};

// The bytes after the last non-empty lump are kept for the writer, less the
// zero fill up to a multiple of four that writers put there.
TEST_F(LevelLoad, KeepsTheBytesAfterTheLastLump) {
  // A lump end one past a multiple of four leaves room for three fill bytes, so 0 0 0 9 8 keeps 9
  // 8 from offset 3. If one of those three is not zero, none counts as fill and 0 7 0 9 is kept
  // whole. An empty lump does not move the end of the lumps, wherever its offset points.
  const TrailingCase cases[] = {
      {"none", 0, {}, {}, {}, 0},
      {"after an aligned end", 0, {1, 2, 3, 4, 5}, {}, {1, 2, 3, 4, 5}, 0},
      {"after zero fill", 1, {0, 0, 0, 9, 8}, {}, {9, 8}, 3},
      {"only zero fill", 1, {0, 0, 0}, {}, {}, 0},
      {"fill that is not zero", 1, {0, 7, 0, 9}, {}, {0, 7, 0, 9}, 0},
      {"an empty lump pointing past the file", 0, {6, 6}, {{LUMP_FACES, {1 << 20, 0}}}, {6, 6}, 0},
  };
  for (const TrailingCase& test : cases) {
    SCOPED_TRACE(test.name);
    TestLevel level = SmallLevel();
    LevelLayout layout;
    for (int lump = 1; lump < LEVEL_LUMP_COUNT; ++lump) layout.lump_order.push_back(lump);
    // The entity text goes last because it is counted in single bytes, so it can be lengthened by
    // any amount to move the end of the lumps.
    layout.lump_order.push_back(LUMP_ENTITIES);
    layout.directory_overrides = test.overrides;
    auto entities_end = [&](const std::vector<uint8_t>& bytes) {
      LumpEntry entities = LumpEntryOf(bytes, LUMP_ENTITIES);
      return static_cast<size_t>(entities.offset) + entities.length;
    };
    std::vector<uint8_t> file = BuildLevelFile(level, layout);
    // Each added space moves the end by one byte, so at most three are needed.
    while (entities_end(file) % 4 != static_cast<size_t>(test.lumps_end_modulo_four)) {
      level.entities += " ";
      file = BuildLevelFile(level, layout);
    }
    // The builder fills the last lump up to four bytes; cut back to its end.
    size_t lumps_end = entities_end(file);
    file.resize(lumps_end);
    file.insert(file.end(), test.after_lumps.begin(), test.after_lumps.end());
    std::string path = scratch_.Path(std::string(test.name) + ".bsp");
    WriteFileBytes(path, file);

    LoadBSPFile(path.c_str());
    EXPECT_EQ(std::vector<uint8_t>(trailing_bytes.bytes, trailing_bytes.bytes + trailing_bytes.length), test.kept);
    if (!test.kept.empty()) {
      EXPECT_EQ(trailing_bytes.file_offset, static_cast<int32_t>(lumps_end) + test.kept_offset_from_lumps_end);
    }
    EXPECT_EQ(entdata_size, static_cast<int32_t>(level.entities.size()));
  }
}

TEST_F(LevelLoad, ZeroLengthLumpAtOffsetZeroGivesAnEmptyTable) {
  LevelLayout layout;
  // Offset zero lies inside the header, but with no length nothing is read from it, and the other
  // lumps load as usual.
  layout.directory_overrides[LUMP_FACES] = {0, 0};
  LoadBSPFile(Write(SmallLevel(), layout).c_str());
  EXPECT_EQ(num_faces, 0);
  EXPECT_EQ(num_planes, 6);
}

TEST_F(LevelLoad, EntityTextIsFollowedByZeroBytes) {
  // The loader puts only the lump's own bytes into the table and adds no terminator; the zeros
  // after the text are those that were there before the load.
  std::memset(entdata.data(), 0, entdata.size());
  LoadBSPFile(Write(SmallLevel()).c_str());
  for (int i = entdata_size; i < entdata_size + 64; ++i) ASSERT_EQ(entdata[i], 0) << i;
}

TEST_F(LevelLoad, ReservedLumpIsCopied) {
  TestLevel level;
  level.reserved = {0xAB, 0xCD};
  LoadBSPFile(Write(level).c_str());
  EXPECT_EQ(reserved[0], 0xAB);
  EXPECT_EQ(reserved[1], 0xCD);
}

TEST_F(LevelLoad, MagicIsTestedBeforeVersion) {
  LevelLayout bad_magic;
  bad_magic.magic = 0x50534249;
  std::string path = Write(TestLevel{}, bad_magic);
  EXPECT_EQ(StopOutput(path), std::string(kErrorFrame) + path + " is not a TVLK file\n");

  LevelLayout old_version;
  old_version.version = 37;
  path = Write(TestLevel{}, old_version);
  EXPECT_EQ(StopOutput(path), std::string(kErrorFrame) + path + " is version 37, not 38\n");
}

TEST_F(LevelLoad, ATextFileIsNotALevel) {
  std::string path = scratch_.Path("notes.txt");
  // Three bytes are too few to hold the magic word. The file is still reported as no level at all
  // rather than as shorter than the header, because identity is tested first.
  WriteFileText(path, "hi\n");
  EXPECT_EQ(StopOutput(path), std::string(kErrorFrame) + path + " is not a TVLK file\n");
}

TEST_F(LevelLoad, OddLumpSizeNamesNoLumpAndTheFirstInLoadOrderStops) {
  TestLevel level;
  // 30 bytes are not a whole number of plane records. The 31 bytes of entity text are no fault,
  // since that lump is counted in bytes.
  level.raw_lumps[LUMP_PLANES] = std::vector<uint8_t>(30, 0);
  level.raw_lumps[LUMP_ENTITIES] = std::vector<uint8_t>(31, 'x');
  std::string path = Write(level);
  EXPECT_EQ(StopOutput(path), Framed("LoadBSPFile: odd lump size"));
}

struct RefusalCase {
  const char* name;
  int lump;
  LumpEntry entry;
  const char* expected;  // after the frame; %i is the file size
};

TEST_F(LevelLoad, RefusesLumpsOutsideTheFileOrTheirTable) {
  // The lengths in the two past-the-end cases are whole numbers of records; otherwise the odd size
  // check, which comes first, would stop the load. In the last case 2147483640 + 12 is beyond the
  // 32-bit range, so the end must be computed in 64 bits to be seen as past the file.
  const RefusalCase cases[] = {
      {"negative offset", LUMP_PLANES, {-4, 20}, "LoadBSPFile: lump planes has a negative offset (-4) or length (20)"},
      {"negative length", LUMP_TEXINFO, {160, -76}, "LoadBSPFile: lump texinfo has a negative offset (160) or length (-76)"},
      {"past the end", LUMP_NODES, {160, 28 * 100}, "LoadBSPFile: lump nodes (offset 160, length 2800) runs past the end of the file (%i bytes)"},
      {"offset overflows", LUMP_VERTEXES, {2147483640, 12}, "LoadBSPFile: lump vertexes (offset 2147483640, length 12) runs past the end of the file (%i bytes)"},
  };
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(test.name);
    LevelLayout layout;
    layout.directory_overrides[test.lump] = test.entry;
    layout.trailing_bytes.assign(64, 0);
    std::string path = Write(SmallLevel(), layout);
    int32_t size = static_cast<int32_t>(ReadFileBytes(path).size());
    char expected[512];
    // Expected texts without a %i leave the size argument unused, which snprintf permits.
    std::snprintf(expected, sizeof expected, test.expected, size);
    EXPECT_EQ(StopOutput(path), Framed(expected));
  }
}

TEST_F(LevelLoad, RefusesALumpLargerThanItsTable) {
  TestLevel level;
  // One model too many: 1025 records of 48 bytes are 49200, against 1024 * 48 = 49152.
  level.models.resize(MAX_MAP_MODELS + 1);
  std::string path = Write(level);
  EXPECT_EQ(StopOutput(path),
            Framed("LoadBSPFile: lump models is 49200 bytes, more than its table holds (49152)"));
}

// Each lump's faults are found in one fixed order: with two lumps faulty, the
// one earlier in the loader's order (testing/record_fields.h) is named.
TEST_F(LevelLoad, TheDirectoryIsCheckedInItsFixedOrder) {
  const std::vector<int>& expected_order = LoaderCheckOrder();
  // Testing each neighbouring pair is enough to fix the whole order.
  for (size_t step = 0; step + 1 < expected_order.size(); ++step) {
    int first = expected_order[step];
    int second = expected_order[step + 1];
    SCOPED_TRACE(std::string(LumpTableFor(first).name) + " before " + LumpTableFor(second).name);
    LevelLayout layout;
    // Both lumps get the same fault, so the messages could differ only in the lump's name. A
    // negative offset is refused even when the length is zero.
    layout.directory_overrides[second] = {-1, 0};
    layout.directory_overrides[first] = {-1, 0};
    EXPECT_EQ(StopOutput(Write(TestLevel{}, layout)),
              Framed(std::string("LoadBSPFile: lump ") + LumpTableFor(first).name +
                     " has a negative offset (-1) or length (0)"));
  }
}

// A lump past its table is refused when the caller reads it; otherwise it is
// left out of its table, kept as the file's bytes only for a caller that
// writes the level back (lump 16 is never written), and still checked for
// lying inside the file.
TEST_F(LevelLoad, ALumpPastItsTableIsRefusedOnlyWhenTheCallerReadsIt) {
  struct Case {
    const char* name;
    int lump;
    LumpSet read;
    AfterLastLump after;
    bool past_the_end;
    const char* stop;  // empty: loads
    bool carried;
  };
  const LumpSet every = LumpSet::Every();
  // The oversized lump is one record past its table: 98316 bytes of brushes are 12 more than the
  // 98304 that fit. Whether it stops the load depends on read, and whether its bytes are carried
  // depends on the writer's kKeep and on the lump being one that is written back.
  const Case cases[] = {
      {"read", LUMP_BRUSHES, every, AfterLastLump::kSkip, false,
       "LoadBSPFile: lump brushes is 98316 bytes, more than its table holds (98304)", false},
      {"read by a writer", LUMP_BRUSHES, every, AfterLastLump::kKeep, false,
       "LoadBSPFile: lump brushes is 98316 bytes, more than its table holds (98304)", false},
      {"not read", LUMP_AREAS, every.Without(LUMP_AREAS), AfterLastLump::kSkip, false, "", false},
      {"not read, written back", LUMP_AREAS, every.Without(LUMP_AREAS), AfterLastLump::kKeep, false, "", true},
      {"lump 16 is never written back", LUMP_RESERVED, every.Without(LUMP_RESERVED), AfterLastLump::kKeep, false, "", false},
      {"not read, past the end", LUMP_AREAS, every.Without(LUMP_AREAS), AfterLastLump::kKeep, true,
       "LoadBSPFile: lump areas (offset 160, length 2056) runs past the end of the file (%i bytes)", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The cases share one fixture, so bytes carried by the previous case have to be dropped before
    // the next.
    ClearLevelTables();
    TestLevel level = SmallLevel();
    std::vector<uint8_t> past_its_table(
        static_cast<size_t>(LumpTableFor(test.lump).capacity + 1) * LumpTableFor(test.lump).record_size);
    // The pattern starts with 1, so a first table byte of 0 later proves that the lump was not
    // read into its table.
    for (size_t i = 0; i < past_its_table.size(); ++i) past_its_table[i] = static_cast<uint8_t>(i * 13 + 1);
    level.raw_lumps[test.lump] = past_its_table;
    LevelLayout layout;
    if (test.past_the_end) {
      layout.lump_order = {test.lump};
      // The lump comes first, right after the header, and the file is cut one byte before its end:
      // 160 + 2056 - 1 = 2215 bytes for the areas lump.
      layout.truncate_to = LEVEL_HEADER_SIZE + static_cast<int32_t>(past_its_table.size()) - 1;
    }
    std::string path = Write(level, layout);
    // Taken after the file is written, so that only what the load itself holds is counted.
    int64_t before = bytes_in_use;
    auto load = [&] { LoadBSPFile(path.c_str(), test.after, test.read); };
    if (*test.stop != '\0') {
      char expected[256];
      std::snprintf(expected, sizeof expected, test.stop, static_cast<int>(ReadFileBytes(path).size()));
      EXPECT_EQ(StdoutOfStop(load), Framed(expected));
      continue;
    }
    load();
    ExpectLoadedAsSmallLevel();
    const LumpTable& table = LumpTableFor(test.lump);
    if (table.count != nullptr) {
      EXPECT_EQ(*table.count, 0);
    }
    EXPECT_EQ(static_cast<const uint8_t*>(table.storage)[0], 0) << "the lump was read into its table";
    const CarriedLump& carried = carried_lumps[static_cast<size_t>(test.lump)];
    if (test.carried) {
      ASSERT_NE(carried.bytes, nullptr);
      EXPECT_EQ(std::vector<uint8_t>(carried.bytes, carried.bytes + carried.length), past_its_table);
      // The carried copy must be the only memory still held, which also means that the load kept
      // no bytes after the last lump.
      EXPECT_EQ(bytes_in_use, before + carried.length);
    } else {
      EXPECT_EQ(carried.bytes, nullptr);
      EXPECT_EQ(bytes_in_use, before);
    }
    ClearLevelTables();
    EXPECT_EQ(bytes_in_use, before);
  }
}

// A reader of the tables alone reads only the lumps it uses; of the
// visibility lump it reads the cluster count, which is checked as on every
// load.
TEST_F(LevelLoad, AReaderReadsOnlyTheLumpsItUses) {
  TestLevel level = SmallLevel();
  // Marks the first byte after the cluster count, so that reading more than the count's four bytes
  // is noticed below.
  level.visdata[4] = 0x44;
  LoadBSPFile(Write(level).c_str(), AfterLastLump::kSkip, LumpSet{LUMP_PLANES, LUMP_BRUSHES});
  EXPECT_EQ(num_planes, 6);
  EXPECT_EQ(planes[1].distance, 16.0f);
  EXPECT_EQ(num_brushes, 1);
  EXPECT_EQ(num_texinfo, 0);
  EXPECT_EQ(texinfo[0].surface_flags, 0);
  EXPECT_EQ(entdata_size, 0);
  EXPECT_EQ(entdata[0], 0);
  EXPECT_EQ(num_leaf_faces, 0);
  EXPECT_EQ(lightdata_size, 0);
  EXPECT_EQ(lightdata[0], 0);
  // The lump is 20 bytes long, but a reader that did not ask for it takes only the bytes before
  // the cluster offsets.
  EXPECT_EQ(visdata_size, 4);
  int32_t cluster_count;
  std::memcpy(&cluster_count, visdata.data(), 4);
  EXPECT_EQ(cluster_count, 2);
  EXPECT_EQ(visdata[4], 0) << "past the cluster count";

  TestLevel bad_clusters;
  AppendLittle32(bad_clusters.visdata, 200000);
  std::string path = Write(bad_clusters);
  // The cluster count is checked although only the planes are asked for: 4 + 8 * 200000 = 1600004
  // bytes.
  EXPECT_EQ(StdoutOfStop([&] { LoadBSPFile(path.c_str(), AfterLastLump::kSkip, LumpSet{LUMP_PLANES}); }),
            Framed("ConvertLevelByteOrder: visdata cluster_count 200000 needs 1600004 bytes, more than the "
                   "1048576 the table holds"));
}

TEST_F(LevelLoad, RefusesAFileShorterThanTheHeader) {
  LevelLayout layout;
  // 100 bytes hold the magic and version, which pass, so the load gets as far as the check against
  // the header's length.
  layout.truncate_to = 100;
  std::string path = Write(TestLevel{}, layout);
  EXPECT_EQ(StopOutput(path),
            std::string(kErrorFrame) + "LoadBSPFile: " + path + " is 100 bytes, shorter than the 160-byte level header\n");
}

TEST_F(LevelLoad, RefusesAClusterTableThatDoesNotFitTheVisibilityTable) {
  TestLevel level;
  level.visdata.clear();
  // The lump itself is only four bytes and passes the directory check; the count inside it is what
  // asks for too much, so the refusal comes from the conversion after the lumps are read.
  AppendLittle32(level.visdata, 200000);
  std::string path = Write(level);
  EXPECT_EQ(StopOutput(path), std::string(kErrorFrame) +
                                  "ConvertLevelByteOrder: visdata cluster_count 200000 needs 1600004 bytes, more "
                                  "than the 1048576 the table holds\n");
}

// The bytes after the last lump of a sparse file just under 2 GiB are one
// block that takes the tracked count past what 32 bits hold while it is kept;
// a load that skips them allocates nothing. The file costs no disk space.
TEST_F(LevelLoad, LevelJustUnderTwoGiBLoadsAndIsReleased) {
  std::string path = Write(SmallLevel());
  // The builder has filled the last lump up to a multiple of four, so the kept bytes begin exactly
  // at this file size.
  int64_t lumps_end = static_cast<int64_t>(std::filesystem::file_size(path));
  std::filesystem::resize_file(path, 2147483646);
  int64_t before = bytes_in_use;
  LoadBSPFile(path.c_str(), AfterLastLump::kSkip);
  ExpectLoadedAsSmallLevel();
  EXPECT_EQ(bytes_in_use, before);
  EXPECT_EQ(trailing_bytes.length, 0);

  // This load keeps almost 2 GiB in a single buffer, so the machine running the test needs that
  // much memory free.
  LoadBSPFile(path.c_str());
  ExpectLoadedAsSmallLevel();
  EXPECT_EQ(trailing_bytes.length, 2147483646 - lumps_end);
  EXPECT_GE(bytes_in_use, before + trailing_bytes.length);
  DiscardTrailingBytes();
  EXPECT_EQ(bytes_in_use, before);
}

// A refused level holds no memory afterwards, whichever check refuses it.
TEST_F(LevelLoad, RefusedLevelsHoldNoMemory) {
  LevelLayout wrong_version;
  wrong_version.version = 39;
  LevelLayout past_the_end;
  past_the_end.directory_overrides[LUMP_PLANES] = {1 << 20, 20};
  LevelLayout odd_size;
  odd_size.directory_overrides[LUMP_PLANES] = {160, 19};
  // The wrong version stops the load at the header, the other two while the directory is checked.
  const LevelLayout* layouts[] = {&wrong_version, &past_the_end, &odd_size};
  for (const LevelLayout* layout : layouts) {
    std::string path = Write(SmallLevel(), *layout);
    int64_t before = bytes_in_use;
    std::string output = StopOutput(path);
    // The messages differ from case to case, so only the leading frame is compared; rfind from
    // position 0 matches nowhere but at the start.
    EXPECT_EQ(output.rfind(kErrorFrame, 0), 0u) << output;
    EXPECT_EQ(bytes_in_use, before) << output;
  }
}

}  // namespace
