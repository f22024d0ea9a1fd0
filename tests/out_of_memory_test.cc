// Every allocation of a run on the sample level refused in turn, in this
// process, the tracked allocator's and the containers' alike: each refusal
// stops with the framed out-of-memory message and status 1, leaks neither
// memory nor descriptors, and leaves the output file of an earlier run as it
// was, with no partial file beside it. Allocations refused on helper threads
// change nothing: the work is redone on the thread that writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/helper_threads.h"
#include "common/process_state.h"
#include "common/program_stop.h"
#include "common/tracked_memory.h"
#include "entities/entity_table.h"
#include "korvex/korvex_run.h"
#include "korvex/dialects/valve220_texture.h"
#include "level/level_tables.h"
#include "pellix/pellix_run.h"
#include "testing/capacity_level.h"
#include "testing/file_bytes.h"
#include "testing/captured_output.h"
#include "testing/level_builder.h"
#include "testing/open_descriptors.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

// The allocation count as a run starts, after each phase that ended, and as
// the stop of a stopped run reached the harness.
struct RunCounts {
  int64_t at_start = 0;
  std::vector<int64_t> after_phase;
  int64_t at_stop = -1;
};

// More than either program has, so that noting a phase's count allocates
// nothing inside the run.
constexpr size_t kMostPhases = 16;

// Runs entry(options) with the n-th allocation from its start refused (none
// for 0), noting the counts. The harness's own allocations, before and after,
// are outside the count.
template <typename Options, typename Phase>
void RunCounted(Options& options, void (*entry)(const Options&), int64_t refuse_nth, RunCounts& counts) {
  counts.after_phase.reserve(kMostPhases);
  options.after_phase = [&counts](Phase) { counts.after_phase.push_back(AllocationCount()); };
  counts.at_start = AllocationCount();
  FailNthAllocation(refuse_nth);
  try {
    entry(options);
  } catch (const ProgramStop&) {
    counts.at_stop = AllocationCount();
    FailNthAllocation(0);
    throw;
  }
  FailNthAllocation(0);
}

// One program's run after its argument check, as its main makes it.
using CountedRun = std::function<void(const std::string& input, const std::string& output, int64_t refuse_nth,
                                      RunCounts& counts)>;

CountedRun KorvexRunIn(const MapDialect& dialect) {
  return [dialect](const std::string& input, const std::string& output, int64_t refuse_nth, RunCounts& counts) {
    KorvexOptions options;
    options.input = input;
    options.output = output;
    options.dialect = dialect;
    RunCounted<KorvexOptions, KorvexPhase>(options, DecompileLevel, refuse_nth, counts);
  };
}

void PellixCountedRun(const std::string& input, const std::string& output, int64_t refuse_nth, RunCounts& counts) {
  PellixOptions options{input, output};
  RunCounted<PellixOptions, PellixPhase>(options, ProtectLevel, refuse_nth, counts);
}

const char* KorvexPhaseNameAt(size_t phase) { return KorvexPhaseName(static_cast<KorvexPhase>(phase)); }
const char* PellixPhaseNameAt(size_t phase) { return PellixPhaseName(static_cast<PellixPhase>(phase)); }

// Where in a run the n-th allocation falls: the phase number (the index into
// after_phase of the first count that reaches it) and the place within it.
struct AllocationPlace {
  size_t phase;
  int64_t within_phase;  // from 0
};

AllocationPlace PlaceOf(int64_t n, const RunCounts& counts) {
  int64_t phase_start = counts.at_start;
  for (size_t phase = 0; phase < counts.after_phase.size(); ++phase) {
    if (counts.at_start + n <= counts.after_phase[phase]) return {phase, counts.at_start + n - phase_start - 1};
    phase_start = counts.after_phase[phase];
  }
  return {counts.after_phase.size(), 0};
}

// The allocations of each phase of an unrefused run.
std::vector<int64_t> PerPhase(const RunCounts& counts) {
  std::vector<int64_t> per_phase;
  int64_t phase_start = counts.at_start;
  for (int64_t after : counts.after_phase) {
    per_phase.push_back(after - phase_start);
    phase_start = after;
  }
  return per_phase;
}

struct ProgramCase {
  const char* program;
  CountedRun run;
  const char* (*phase_name)(size_t phase);
  const char* output_name;
};

// Refusals the table names: in which phase, and the sizes that the requests
// of one step there ask for, one after another, the first time that run of
// sizes comes in the phase (the path handling around them allocates too).
struct RefusalCase {
  const char* program;
  const char* what;
  size_t phase;
  std::vector<int64_t> sizes;  // -1: the length of the bytes after the level's last lump
};

constexpr size_t kEntities = static_cast<size_t>(KorvexPhase::kParseEntities);
constexpr size_t kMap = static_cast<size_t>(KorvexPhase::kWriteMap);
constexpr int64_t kPair = static_cast<int64_t>(sizeof(EntityPair));

const RefusalCase kRefusals[] = {
    {"korvex classic", "building the first entity pair: the pair, its key classname, its value worldspawn", kEntities,
     {kPair, 10, 11}},
    {"korvex valve220", "building the first entity pair", kEntities, {kPair, 10, 11}},
    // A container: how many sides name each plane of the sample level, one
    // 32-bit count each.
    {"korvex classic", "the planes the sides name, before the first side", kMap,
     {static_cast<int64_t>(4 * SampleLevel().planes.size())}},
    // The dialect's one table, made before the first side, with room for
    // the sample level's records.
    {"korvex valve220", "the record texts", kMap,
     {Valve220RecordTextsBytes(static_cast<int32_t>(SampleLevel().texinfo.size()))}},
    {"pellix", "loading the level: the bytes after the last lump", static_cast<size_t>(PellixPhase::kLoadLevel), {-1}},
};

const std::regex kOutOfMemoryTail(
    "\n\\*{12} ERROR \\*{12}\nOut of memory! malloc failed for (-?[0-9]+) bytes! ([0-9]+) bytes already used!\n$");

std::vector<ProgramCase> EveryProgram(std::vector<std::string>& names) {
  std::vector<ProgramCase> programs;
  names.reserve(MapDialects().size());
  for (const MapDialect* dialect : MapDialects()) {
    names.push_back(std::string("korvex ") + dialect->name);
    programs.push_back({names.back().c_str(), KorvexRunIn(*dialect), KorvexPhaseNameAt, "sample.map"});
  }
  programs.push_back({"pellix", PellixCountedRun, PellixPhaseNameAt, "protected.bsp"});
  return programs;
}

TEST(OutOfMemory, EveryAllocationOfARunRefusedInTurnStopsCleanly) {
  std::vector<std::string> names;
  std::vector<ProgramCase> programs = EveryProgram(names);
  // A row of the table for a program that does not run would be skipped.
  for (const RefusalCase& refusal : kRefusals) {
    EXPECT_TRUE(std::any_of(programs.begin(), programs.end(),
                            [&](const ProgramCase& p) { return std::string(refusal.program) == p.program; }))
        << refusal.program;
  }
  ScratchDir scratch;
  std::string input = scratch.Path("sample.bsp");
  // Bytes after the last lump are the one thing the loader allocates for.
  std::vector<uint8_t> level_file = BuildLevelFile(SampleLevel());
  ASSERT_EQ(level_file.size() % 4, 0u);
  const std::string after_last_lump = "extension data";
  level_file.insert(level_file.end(), after_last_lump.begin(), after_last_lump.end());
  WriteFileBytes(input, level_file);
  const std::string earlier_output = "the output of an earlier run\n";

  for (const ProgramCase& program : programs) {
    SCOPED_TRACE(program.program);
    std::string output = scratch.Path(program.output_name);

    // Each run replaces the output of an earlier one, as the refused runs
    // would. The first makes what a process makes once; the next two must
    // allocate alike, phase by phase, for the count to name each allocation.
    RunCounts counted[3];
    for (RunCounts& counts : counted) {
      WriteFileText(output, earlier_output);
      ResetProcessState();
      StdoutOf([&] { program.run(input, output, 0, counts); });
      ResetProcessState();
    }
    ASSERT_EQ(PerPhase(counted[1]), PerPhase(counted[2]));
    const RunCounts& counts = counted[2];
    int64_t run_allocations = counts.after_phase.back() - counts.at_start;
    ASSERT_GT(run_allocations, 0);

    WriteFileText(output, earlier_output);
    std::vector<std::string> files_before = FilesIn(scratch.path());
    int descriptors_before = OpenDescriptorFigure();
    int64_t bytes_before = bytes_in_use;
    std::vector<std::vector<int64_t>> refusals_in_phase(counts.after_phase.size());

    for (int64_t n = 1; n <= run_allocations; ++n) {
      AllocationPlace place = PlaceOf(n, counts);
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(run_allocations) + ", in the phase \"" +
                   program.phase_name(place.phase) + "\"");
      RunCounts refused;
      std::string printed = StdoutOfStop([&] { program.run(input, output, n, refused); });
      ResetProcessState();

      std::smatch tail;
      ASSERT_TRUE(std::regex_search(printed, tail, kOutOfMemoryTail)) << printed;
      EXPECT_GE(std::stoll(tail[2].str()), bytes_before);
      ASSERT_LT(place.phase, counts.after_phase.size());
      refusals_in_phase[place.phase].push_back(std::stoll(tail[1].str()));
      // The refused request was the last one the run made, its stop included.
      EXPECT_EQ(refused.at_stop, refused.at_start + n);

      ASSERT_EQ(bytes_in_use, bytes_before);
      ASSERT_EQ(OpenDescriptorFigure(), descriptors_before);
      ASSERT_EQ(FilesIn(scratch.path()), files_before);
      ASSERT_EQ(ReadFileText(output), earlier_output);
    }

    for (const RefusalCase& refusal : kRefusals) {
      if (std::string(refusal.program) != program.program) continue;
      SCOPED_TRACE(refusal.what);
      ASSERT_LT(refusal.phase, refusals_in_phase.size());
      std::vector<int64_t> expected = refusal.sizes;
      for (int64_t& size : expected) {
        if (size < 0) size = static_cast<int64_t>(after_last_lump.size());
      }
      const std::vector<int64_t>& sizes = refusals_in_phase[refusal.phase];
      EXPECT_NE(std::search(sizes.begin(), sizes.end(), expected.begin(), expected.end()), sizes.end())
          << testing::PrintToString(sizes);
    }
  }
}

// Helper threads defer their errors and the thread that writes redoes what
// they left: with every allocation refused on a helper, in every dialect and
// with the seal, a run prints and writes what it does without refusals.
TEST(OutOfMemory, AllocationsRefusedOnHelperThreadsChangeNothing) {
  if (HelpersToUse() == 0) GTEST_SKIP() << "one processor: no helper threads to refuse";
  ScratchDir scratch;
  std::string input = scratch.Path("capacity.bsp");
  WriteFileBytes(input, BuildLevelFile(CapacityLevel(1)));
  for (const MapDialect* dialect : MapDialects()) {
    for (bool seal : {false, true}) {
      if (seal && !IsForCompilers(*dialect)) continue;
      SCOPED_TRACE(std::string(dialect->name) + (seal ? " --seal" : ""));
      KorvexOptions options;
      options.input = input;
      options.dialect = *dialect;
      options.seal = seal;
      options.output = scratch.Path("plain.map");
      CapturedRun plain = CapturedRunOf([&] { DecompileLevel(options); });
      ResetProcessState();
      options.output = scratch.Path("refused.map");
      int64_t refused_before = DeferredAllocationsRefused();
      RefuseDeferredAllocations(true);
      CapturedRun refused = CapturedRunOf([&] { DecompileLevel(options); });
      RefuseDeferredAllocations(false);
      ResetProcessState();
      ASSERT_EQ(plain.exit_status, 0) << plain.output;
      EXPECT_GT(DeferredAllocationsRefused(), refused_before) << "no helper allocated";
      EXPECT_EQ(refused.exit_status, 0);
      EXPECT_EQ(refused.output, plain.output);
      EXPECT_EQ(refused.error_output, plain.error_output);
      EXPECT_TRUE(ReadFileBytes(scratch.Path("refused.map")) == ReadFileBytes(scratch.Path("plain.map")));
    }
  }
}

}  // namespace
