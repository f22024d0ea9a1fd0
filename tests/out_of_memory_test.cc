// Every tracked allocation of a run on the sample level refused in turn, in
// this process: each refusal stops with the framed out-of-memory message and
// status 1, leaks neither memory nor descriptors, and leaves the output file
// of an earlier run as it was, with no partial file beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/process_state.h"
#include "common/tracked_memory.h"
#include "entities/entity_table.h"
#include "korvex/korvex_run.h"
#include "korvex/dialects/valve220_texture.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "pellix/pellix_run.h"
#include "testing/file_bytes.h"
#include "testing/captured_output.h"
#include "testing/level_builder.h"
#include "testing/open_descriptors.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace {

// One program's phases after its argument check, as its main runs them, with
// the allocation count noted after each phase.
using Phases = std::function<void(const std::string& input, const std::string& output,
                                  std::vector<int64_t>& counts_after)>;

// Each program's run counts its own phases, one count per row of its phase
// table, through its after-phase hook.
Phases KorvexPhases(const MapDialect& dialect) {
  return [dialect](const std::string& input, const std::string& output, std::vector<int64_t>& counts_after) {
    KorvexOptions options;
    options.input = input;
    options.output = output;
    options.dialect = dialect;
    options.after_phase = [&counts_after](KorvexPhase) { counts_after.push_back(TrackedAllocationCount()); };
    DecompileLevel(options);
  };
}

void PellixPhases(const std::string& input, const std::string& output, std::vector<int64_t>& counts_after) {
  PellixOptions options{input, output};
  options.after_phase = [&counts_after](PellixPhase) { counts_after.push_back(TrackedAllocationCount()); };
  ProtectLevel(options);
}

const char* KorvexPhaseNameAt(size_t phase) { return KorvexPhaseName(static_cast<KorvexPhase>(phase)); }
const char* PellixPhaseNameAt(size_t phase) { return PellixPhaseName(static_cast<PellixPhase>(phase)); }

// Where in a run the n-th allocation falls: the phase number (the index into
// counts_after of the first count that reaches n) and the place within it.
struct AllocationPlace {
  size_t phase;
  int64_t within_phase;  // from 0
};

AllocationPlace PlaceOf(int64_t n, const std::vector<int64_t>& counts_after, int64_t count_before) {
  int64_t phase_start = count_before;
  for (size_t phase = 0; phase < counts_after.size(); ++phase) {
    if (n + count_before <= counts_after[phase]) return {phase, n + count_before - phase_start - 1};
    phase_start = counts_after[phase];
  }
  return {counts_after.size(), 0};
}

struct ProgramCase {
  const char* program;
  Phases phases;
  const char* (*phase_name)(size_t phase);
  const char* output_name;
};

// A refusal the table names: which phase, which allocations of it, and the
// size each of them asks for.
struct RefusalCase {
  const char* program;
  const char* what;
  size_t phase;
  int64_t first_within_phase;  // the allocations from here ...
  int64_t last_within_phase;   // ... to here; -1: to the end of the phase
  int32_t size;                // -1: the length of the bytes after the level's last lump
};

constexpr size_t kEntities = static_cast<size_t>(KorvexPhase::kParseEntities);
constexpr size_t kMap = static_cast<size_t>(KorvexPhase::kWriteMap);

const RefusalCase kRefusals[] = {
    {"korvex classic", "building the first entity pair (the pair)", kEntities, 0, 0,
     static_cast<int32_t>(sizeof(EntityPair))},
    {"korvex classic", "building the first entity pair (its key, classname)", kEntities, 1, 1, 10},
    {"korvex classic", "building the first entity pair (its value, worldspawn)", kEntities, 2, 2, 11},
    {"korvex valve220", "building the first entity pair (the pair)", kEntities, 0, 0,
     static_cast<int32_t>(sizeof(EntityPair))},
    // The dialect's one table, made before the first side.
    {"korvex valve220", "the record texts", kMap, 0, -1, Valve220RecordTextsBytes()},
    {"pellix", "loading the level (the bytes after the last lump)", static_cast<size_t>(PellixPhase::kLoadLevel), 0, 0,
     -1},
};

// Phases that allocate nothing: the map's side points are built in place and
// its blocks formatted into untracked buffers, so a map of any size is
// written without asking the tracked allocator for anything.
struct SilentPhase {
  const char* program;
  const char* what;
  size_t phase;
};

const SilentPhase kSilentPhases[] = {
    {"korvex classic", "deciding brush ownership", static_cast<size_t>(KorvexPhase::kBrushOwnership)},
    {"korvex classic", "writing the map", kMap},
    {"korvex standard", "choosing the brush sides", static_cast<size_t>(KorvexPhase::kPlanBrushes)},
    {"korvex standard", "writing the map", kMap},
};

const std::regex kOutOfMemoryTail(
    "\n\\*{12} ERROR \\*{12}\nOut of memory! malloc failed for (-?[0-9]+) bytes! ([0-9]+) bytes already used!\n$");

TEST(OutOfMemory, EveryAllocationOfARunRefusedInTurnStopsCleanly) {
  std::vector<ProgramCase> programs;
  std::vector<std::string> names;
  names.reserve(MapDialects().size());
  for (const MapDialect* dialect : MapDialects()) {
    names.push_back(std::string("korvex ") + dialect->name);
    programs.push_back({names.back().c_str(), KorvexPhases(*dialect), KorvexPhaseNameAt, "sample.map"});
  }
  programs.push_back({"pellix", PellixPhases, PellixPhaseNameAt, "protected.bsp"});
  // A row of the tables for a program that does not run would be skipped.
  auto runs = [&programs](const std::string& name) {
    return std::any_of(programs.begin(), programs.end(), [&](const ProgramCase& p) { return name == p.program; });
  };
  for (const RefusalCase& refusal : kRefusals) EXPECT_TRUE(runs(refusal.program)) << refusal.program;
  for (const SilentPhase& silent : kSilentPhases) EXPECT_TRUE(runs(silent.program)) << silent.program;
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
    std::string counted_output = scratch.Path("counted-run.out");

    ResetProcessState();
    int64_t count_before = TrackedAllocationCount();
    std::vector<int64_t> counts_after;
    StdoutOf([&] { program.phases(input, counted_output, counts_after); });
    ResetProcessState();
    std::remove(counted_output.c_str());
    int64_t run_allocations = counts_after.back() - count_before;
    ASSERT_GT(run_allocations, 0);

    WriteFileText(output, earlier_output);
    std::vector<std::string> files_before = FilesIn(scratch.path());
    int descriptors_before = OpenDescriptorFigure();
    int64_t bytes_before = bytes_in_use;
    std::vector<std::vector<int64_t>> refusals_in_phase(counts_after.size());

    for (int64_t n = 1; n <= run_allocations; ++n) {
      AllocationPlace place = PlaceOf(n, counts_after, count_before);
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(run_allocations) + ", in the phase \"" +
                   program.phase_name(place.phase) + "\"");
      int64_t run_start = TrackedAllocationCount();
      std::vector<int64_t> ignored;
      FailNthTrackedAllocation(n);
      std::string printed = StdoutOfStop([&] { program.phases(input, output, ignored); });
      FailNthTrackedAllocation(0);
      ResetProcessState();

      std::smatch tail;
      ASSERT_TRUE(std::regex_search(printed, tail, kOutOfMemoryTail)) << printed;
      EXPECT_GE(std::stoll(tail[2].str()), bytes_before);
      ASSERT_LT(place.phase, counts_after.size());
      refusals_in_phase[place.phase].push_back(std::stoll(tail[1].str()));
      // The refused request was the last one the run made.
      EXPECT_EQ(TrackedAllocationCount(), run_start + n);

      ASSERT_EQ(bytes_in_use, bytes_before);
      ASSERT_EQ(OpenDescriptorFigure(), descriptors_before);
      ASSERT_EQ(FilesIn(scratch.path()), files_before);
      ASSERT_EQ(ReadFileText(output), earlier_output);
    }

    for (const SilentPhase& silent : kSilentPhases) {
      if (std::string(silent.program) != program.program) continue;
      SCOPED_TRACE(silent.what);
      ASSERT_LT(silent.phase, refusals_in_phase.size());
      EXPECT_TRUE(refusals_in_phase[silent.phase].empty()) << refusals_in_phase[silent.phase].size() << " refusals";
    }

    for (const RefusalCase& refusal : kRefusals) {
      if (std::string(refusal.program) != program.program) continue;
      SCOPED_TRACE(refusal.what);
      ASSERT_LT(refusal.phase, refusals_in_phase.size());
      const std::vector<int64_t>& sizes = refusals_in_phase[refusal.phase];
      int64_t last = refusal.last_within_phase < 0 ? static_cast<int64_t>(sizes.size()) - 1 : refusal.last_within_phase;
      ASSERT_LT(last, static_cast<int64_t>(sizes.size()));
      ASSERT_LE(refusal.first_within_phase, last);
      int64_t expected_size = refusal.size < 0 ? static_cast<int64_t>(after_last_lump.size()) : refusal.size;
      for (int64_t within = refusal.first_within_phase; within <= last; ++within) {
        EXPECT_EQ(sizes[within], expected_size) << "allocation " << within << " of the phase";
      }
    }
  }
}

}  // namespace
