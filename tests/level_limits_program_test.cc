// Levels whose lumps outgrow the classic tables, as community engines load
// them: a program takes such a level when the lump is one it does not read,
// pellix holds the bytes that several lumps share once, and no level file
// is written that either program could not read again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korvex/dialects/map_dialect.h"
#include "level/level_records.h"
#include "level/level_tables.h"
#include "testing/ci_environment.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

constexpr size_t kLargeVisibility = 2621440;  // 2.5 MiB, past the 1 MiB table

// The sample level with a visibility lump past its table: a cluster table of
// three pairs, then bytes that all differ from their neighbours.
TestLevel WithLargeVisibility(TestLevel level) {
  level.SetClusterCount(3);
  size_t header = level.visdata.size();
  level.visdata.resize(kLargeVisibility);
  for (size_t i = header; i < level.visdata.size(); ++i) level.visdata[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return level;
}

struct LevelRun {
  ProgramRun run;
  std::vector<uint8_t> output;  // empty when no output file was made
};

LevelRun RunOn(const std::string& program, std::vector<std::string> options, const TestLevel& level) {
  ScratchDir scratch;
  std::string input = scratch.Path("in.bsp");
  std::string output = scratch.Path("out");
  WriteFileBytes(input, BuildLevelFile(level));
  options.push_back(input);
  options.push_back(output);
  RunOptions run_options;
  run_options.working_directory = scratch.path();
  LevelRun result{RunProgram(program, options, run_options), {}};
  if (std::filesystem::exists(output)) result.output = ReadFileBytes(output);
  return result;
}

// korvex never reads the visibility lump: the map and everything printed are
// what the same level with a small one gives, in every format.
TEST(LevelLimits, KorvexDecompilesALevelWithAVisibilityLumpPastItsTable) {
  std::vector<std::vector<std::string>> formats = {{}};
  for (const MapDialect* dialect : MapDialects()) {
    if (dialect != &DefaultMapDialect()) formats.push_back({"--format", dialect->name});
  }
  for (const std::vector<std::string>& format : formats) {
    SCOPED_TRACE(format.empty() ? DefaultMapDialect().name : format[1]);
    LevelRun small = RunOn(KorvexProgram(), format, SampleLevel());
    LevelRun large = RunOn(KorvexProgram(), format, WithLargeVisibility(SampleLevel()));
    ASSERT_EQ(small.run.exit_status, 0) << small.run.output;
    EXPECT_EQ(large.run.exit_status, 0);
    EXPECT_EQ(large.run.output, small.run.output);
    EXPECT_FALSE(large.output.empty());
    EXPECT_EQ(large.output, small.output);
  }
}

// pellix changes only texinfo references: a lump past its table that it does
// not read comes back byte for byte, and every other lump as for the same
// level without it.
TEST(LevelLimits, PellixKeepsLumpsPastTheirTablesByteForByte) {
  TestLevel with_brushes = SampleLevel();
  with_brushes.raw_lumps[LUMP_BRUSHES] = std::vector<uint8_t>((MAX_MAP_BRUSHES + 1) * sizeof(LevelBrush), 0x5A);
  const struct {
    const char* name;
    TestLevel level;
    int large_lump;
  } cases[] = {
      {"visibility", WithLargeVisibility(SampleLevel()), LUMP_VISIBILITY},
      {"brushes", with_brushes, LUMP_BRUSHES},
  };
  LevelRun small = RunOn(PellixProgram(), {}, SampleLevel());
  ASSERT_EQ(small.run.exit_status, 0) << small.run.output;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<uint8_t> input = BuildLevelFile(test.level);
    LevelRun large = RunOn(PellixProgram(), {}, test.level);
    ASSERT_EQ(large.run.exit_status, 0) << large.run.output;
    EXPECT_EQ(large.run.output, small.run.output);
    EXPECT_EQ(LumpOf(large.output, test.large_lump), LumpOf(input, test.large_lump));
    for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
      if (lump != test.large_lump) {
        EXPECT_EQ(LumpOf(large.output, lump), LumpOf(small.output, lump)) << lump;
      }
    }
  }
}

// A lump the program reads must fit its table, as it always had to.
TEST(LevelLimits, ALumpTheProgramReadsMustStillFitItsTable) {
  TestLevel brushes_past = WithLargeVisibility(SampleLevel());
  brushes_past.raw_lumps[LUMP_BRUSHES] = std::vector<uint8_t>((MAX_MAP_BRUSHES + 1) * sizeof(LevelBrush), 0);
  TestLevel sides_past = WithLargeVisibility(SampleLevel());
  sides_past.raw_lumps[LUMP_BRUSHSIDES] = std::vector<uint8_t>((MAX_MAP_BRUSHSIDES + 1) * sizeof(LevelBrushSide), 0);
  const struct {
    const char* name;
    std::string program;
    const TestLevel& level;
    std::string expected;
  } cases[] = {
      {"korvex, brushes", KorvexProgram(), brushes_past,
       kKorvexBanner + std::string("--- LoadBSPFile ---\n") +
           Framed("LoadBSPFile: lump brushes is 98316 bytes, more than its table holds (98304)")},
      {"pellix, brush sides", PellixProgram(), sides_past,
       kPellixBanner + Framed("LoadBSPFile: lump brushsides is 262148 bytes, more than its table holds (262144)")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    LevelRun run = RunOn(test.program, {}, test.level);
    EXPECT_EQ(run.run.exit_status, 1);
    EXPECT_EQ(run.run.output, test.expected);
    EXPECT_TRUE(run.output.empty()) << "an output file was made";
  }
}

#ifndef _WIN32
// The longest level file either program reads, and so the longest pellix
// may write: every length in a level is a signed 32-bit number, and a loaded
// file keeps one byte more than its length.
constexpr int64_t kLongestLevelFile = 2147483646;

std::string LimitMessage(const std::string& input, int64_t written) {
  return Framed("LoadBSPFile: " + input + " would be written as " + std::to_string(written) +
                " bytes, past the 2147483646 bytes a level file can hold");
}

int64_t PaddedToFour(int64_t length) { return (length + 3) / 4 * 4; }

// The test's own account of what pellix writes for an input of file_length
// bytes that starts with head (its directory, its lumps and the first bytes
// after them) and has no extension block: the header; every lump but the
// unused one, each padded to four bytes; then the bytes after the last lump,
// less the zero fill up to the next multiple of four.
int64_t ProtectedLength(const std::vector<uint8_t>& head, int64_t file_length) {
  int64_t length = LEVEL_HEADER_SIZE;
  int64_t lumps_end = LEVEL_HEADER_SIZE;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    LumpEntry entry = LumpEntryOf(head, lump);
    if (lump != LUMP_RESERVED) length += PaddedToFour(entry.length);
    if (entry.length > 0) lumps_end = std::max<int64_t>(lumps_end, int64_t{entry.offset} + entry.length);
  }
  int64_t fill = 0;
  while (lumps_end + fill < file_length && (lumps_end + fill) % 4 != 0 &&
         (lumps_end + fill >= static_cast<int64_t>(head.size()) || head[lumps_end + fill] == 0)) {
    ++fill;
  }
  if ((lumps_end + fill) % 4 != 0 && lumps_end + fill != file_length) fill = 0;
  return length + file_length - lumps_end - fill;
}

// Every lump that pellix neither reads nor leaves out: those it writes back
// as their bytes, at any size.
std::vector<int> CarriedLumps() {
  std::vector<int> lumps;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) {
    if (lump != LUMP_TEXINFO && lump != LUMP_BRUSHSIDES && lump != LUMP_RESERVED) lumps.push_back(lump);
  }
  return lumps;
}

// A length that the record size of every such lump divides (1, 2, 4, 8, 12,
// 20, 28 and 48 bytes), for lengths past every table (lighting's 3 MiB is the
// largest).
constexpr int64_t kRecordSizesMultiple = 1680;
int64_t LengthPastEveryTable(int64_t about) { return about / kRecordSizesMultiple * kRecordSizesMultiple; }

// The sample level with the lumps given pointed at one run of shared_length
// bytes after everything else; the head of the file comes back, the run is
// left to the caller.
std::vector<uint8_t> SampleLevelSharing(const std::vector<int>& lumps, int64_t shared_length) {
  std::vector<uint8_t> head = BuildLevelFile(SampleLevel());
  LevelLayout layout;
  for (int lump : lumps) {
    layout.directory_overrides[lump] = {static_cast<int32_t>(head.size()), static_cast<int32_t>(shared_length)};
  }
  return BuildLevelFile(SampleLevel(), layout);
}

// What pellix holds at most beside its baseline on a small level: room for
// the stream buffers and what the system maps for it.
constexpr long kSlackKib = 8 * 1024;

RunOptions MeasuredIn(const std::string& directory) {
  RunOptions options;
  options.working_directory = directory;
  options.measure_peak_memory = true;
  return options;
}

long PellixBaselinePeakKib() {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SampleLevel()));
  RunOptions options = MeasuredIn(scratch.path());
  ProgramRun run = RunProgram(PellixProgram(), {"-q", "in.bsp", "out.bsp"}, options);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  return run.peak_resident_kib;
}

// A sanitizer's shadow memory counts in the figure too.
bool PeakMemoryMeansTheProgramsOwn() {
#ifdef PROGRAMS_SANITIZED
  return false;
#else
  return PeakMemoryIsMeasured();
#endif
}

// Sixteen lumps that name the same 255 MiB of a sparse file would make a
// level of almost 4 GiB: that is known from the directory, before a lump is read,
// so the refusal costs no memory.
TEST(LevelLimits, PellixRefusesALevelTooLongToWriteBeforeReadingItsLumps) {
  ScratchDir scratch;
  const int64_t shared = LengthPastEveryTable(int64_t{255} << 20);
  std::vector<uint8_t> head = SampleLevelSharing(CarriedLumps(), shared);
  WriteFileBytes(scratch.Path("in.bsp"), head);
  std::filesystem::resize_file(scratch.Path("in.bsp"), head.size() + static_cast<uintmax_t>(shared));
  int64_t written = ProtectedLength(head, static_cast<int64_t>(head.size()) + shared);
  ASSERT_GT(written, kLongestLevelFile);
  RunOptions options = MeasuredIn(scratch.path());
  ProgramRun run = RunProgram(PellixProgram(), {"-q", "in.bsp", "out.bsp"}, options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, LimitMessage("in.bsp", written));
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"in.bsp"});
  if (!PeakMemoryMeansTheProgramsOwn()) return;
  EXPECT_LT(run.peak_resident_kib, PellixBaselinePeakKib() + kSlackKib) << "KiB at the peak";
}

// Six lumps past their tables that name the same 16 MiB come back as six
// copies of those bytes, which pellix reads and holds once.
TEST(LevelLimits, PellixHoldsTheBytesThatSeveralLumpsShareOnce) {
  ScratchDir scratch;
  const std::vector<int> sharing = {LUMP_ENTITIES, LUMP_LIGHTING, LUMP_VISIBILITY, LUMP_NODES, LUMP_EDGES, LUMP_AREAS};
  const int64_t shared = LengthPastEveryTable(int64_t{16} << 20);
  std::vector<uint8_t> level = SampleLevelSharing(sharing, shared);
  size_t shared_start = level.size();
  for (int64_t i = 0; i < shared; ++i) level.push_back(static_cast<uint8_t>(i * 7 + i / 4093));
  WriteFileBytes(scratch.Path("in.bsp"), level);
  std::vector<uint8_t> shared_bytes(level.begin() + static_cast<std::ptrdiff_t>(shared_start), level.end());
  RunOptions options = MeasuredIn(scratch.path());
  ProgramRun run = RunProgram(PellixProgram(), {"-q", "in.bsp", "out.bsp"}, options);
  ASSERT_EQ(run.exit_status, 0) << run.output;
  std::vector<uint8_t> output = ReadFileBytes(scratch.Path("out.bsp"));
  EXPECT_EQ(static_cast<int64_t>(output.size()), ProtectedLength(level, static_cast<int64_t>(level.size())));
  for (int lump : sharing) EXPECT_TRUE(LumpOf(output, lump) == shared_bytes) << "lump " << lump;
  if (!PeakMemoryMeansTheProgramsOwn()) return;
  long shared_kib = static_cast<long>(shared / 1024);
  EXPECT_GT(run.peak_resident_kib, shared_kib) << "KiB at the peak: the shared bytes are held once";
  EXPECT_LT(run.peak_resident_kib, PellixBaselinePeakKib() + shared_kib + kSlackKib) << "KiB at the peak";
}

// Offsets in a level are signed 32-bit numbers. A level just under the limit
// whose entity lump shares bytes with its lighting grows past it when each
// lump gets bytes of its own, and is refused before anything is written.
TEST(LevelLimits, PellixRefusesALevelThatGrowsPastTheLimit) {
  ScratchDir scratch;
  TestLevel level = SampleLevelWithLighting(200000);
  LumpEntry lighting = LumpEntryOf(BuildLevelFile(level), LUMP_LIGHTING);
  LevelLayout layout;
  layout.directory_overrides[LUMP_ENTITIES] = {lighting.offset, 100000};
  std::vector<uint8_t> head = BuildLevelFile(level, layout);
  WriteFileBytes(scratch.Path("in.bsp"), head);
  std::filesystem::resize_file(scratch.Path("in.bsp"), kLongestLevelFile);
  WriteFileText(scratch.Path("out.bsp"), "earlier\n");
  RunOptions options;
  options.working_directory = scratch.path();
  ProgramRun run = RunProgram(PellixProgram(), {"-q", "in.bsp", "out.bsp"}, options);
  int64_t written = ProtectedLength(head, kLongestLevelFile);
  EXPECT_GT(written, kLongestLevelFile);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, LimitMessage("in.bsp", written));
  EXPECT_EQ(ReadFileText(scratch.Path("out.bsp")), "earlier\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out.bsp"}));
}

// A level made as long as it must be for its protected copy to have the
// length asked: a lighting lump past its table takes the bulk, a hole in a
// sparse file, so the input costs no disk; the areas name its first bytes,
// so the copy is longer than the input; and two or three bytes after the
// last lump give the length that four-byte lumps cannot.
void WriteLevelThatProtectsTo(int64_t protected_length, const std::string& path) {
  TestLevel level = SampleLevel();
  level.lightdata.clear();
  level.areas.clear();
  std::vector<uint8_t> plain = BuildLevelFile(level);
  ASSERT_EQ(plain.size() % 4, 0u);
  size_t tail_length = protected_length % 4 == 0 ? 4 : static_cast<size_t>(protected_length % 4);
  const std::string after_the_lumps = std::string("TAIL").substr(0, tail_length);
  const int32_t areas_length = MAX_MAP_AREAS * static_cast<int32_t>(sizeof(LevelArea));
  int64_t lighting_length = protected_length - ProtectedLength(plain, static_cast<int64_t>(plain.size())) -
                            areas_length - static_cast<int64_t>(after_the_lumps.size());
  ASSERT_EQ(lighting_length % 4, 0);
  LevelLayout layout;
  layout.directory_overrides[LUMP_LIGHTING] = {static_cast<int32_t>(plain.size()), static_cast<int32_t>(lighting_length)};
  layout.directory_overrides[LUMP_AREAS] = {static_cast<int32_t>(plain.size()), areas_length};
  std::vector<uint8_t> head = BuildLevelFile(level, layout);
  WriteFileBytes(path, head);
  std::filesystem::resize_file(path, head.size() + static_cast<uintmax_t>(lighting_length));
  std::ofstream(path, std::ios::binary | std::ios::app) << after_the_lumps;
  int64_t input_length = static_cast<int64_t>(std::filesystem::file_size(path));
  ASSERT_LE(input_length, kLongestLevelFile);
  EXPECT_EQ(ProtectedLength(head, input_length), protected_length);
}

// The writer and the loader hold one limit: a protected copy of exactly one
// byte more is refused, as the loader would refuse to read it.
TEST(LevelLimits, PellixRefusesToWriteALevelOneByteLongerThanEitherProgramReads) {
  ScratchDir scratch;
  WriteLevelThatProtectsTo(kLongestLevelFile + 1, scratch.Path("in.bsp"));
  RunOptions options;
  options.working_directory = scratch.path();
  ProgramRun run = RunProgram(PellixProgram(), {"-q", "in.bsp", "out.bsp"}, options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, LimitMessage("in.bsp", kLongestLevelFile + 1));
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"in.bsp"});
}

// ... and a copy of exactly the limit is written, and both programs read it.
// It takes two real files of 2 GiB, so it runs where the disk has room for
// them, in a native build without sanitizers (the default preset).
TEST(LevelLimits, ALevelOfTheLongestLengthIsWrittenAndReadByBothPrograms) {
#if defined(PROGRAMS_SANITIZED) || defined(PROGRAMS_EMULATED)
  constexpr bool kDefaultPreset = false;
#else
  constexpr bool kDefaultPreset = true;
#endif
  if (!kDefaultPreset) GTEST_SKIP() << "two 2 GiB files are written in the native build without sanitizers only";
  ScratchDir scratch;
  constexpr uintmax_t kRoomNeeded = uintmax_t{5} << 30;
  if (std::filesystem::space(scratch.path()).available < kRoomNeeded) {
    if (RunningInCi()) FAIL() << "fewer than 5 GiB free beside " << scratch.path();
    GTEST_SKIP() << "fewer than 5 GiB free beside " << scratch.path() << " for two 2 GiB files";
  }
  WriteLevelThatProtectsTo(kLongestLevelFile, scratch.Path("in.bsp"));
  RunOptions options;
  options.working_directory = scratch.path();
  ProgramRun protect = RunProgram(PellixProgram(), {"-q", "in.bsp", "out.bsp"}, options);
  ASSERT_EQ(protect.exit_status, 0) << protect.output;
  std::filesystem::remove(scratch.Path("in.bsp"));
  EXPECT_EQ(std::filesystem::file_size(scratch.Path("out.bsp")), static_cast<uintmax_t>(kLongestLevelFile));
  ProgramRun decompile = RunProgram(KorvexProgram(), {"-q", "out.bsp", "out.map"}, options);
  EXPECT_EQ(decompile.exit_status, 0) << decompile.output;
  EXPECT_EQ(decompile.output, "");
  ProgramRun again = RunProgram(PellixProgram(), {"-q", "out.bsp", "again.bsp"}, options);
  EXPECT_EQ(again.exit_status, 0) << again.output;
  EXPECT_EQ(again.output, "");
  EXPECT_EQ(std::filesystem::file_size(scratch.Path("again.bsp")), static_cast<uintmax_t>(kLongestLevelFile));
}
#endif

}  // namespace
