// pellix's peak memory on levels whose lumps past their tables all name one
// run of the file: the run is read and held once, however many lumps name it,
// and a level whose copy would be too long to read is refused after its
// header, before a lump is read. One row per level: what the input and the
// copy hold, the time and the peak resident size.
// Usage: carried_lumps_memory PELLIX WORK_DIR
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timed_run.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/sample_level.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Every record size of the lumps pellix carries divides it.
constexpr int64_t kRecordSizesMultiple = 1680;

struct SharedRunLevel {
  const char* name;
  int lumps;            // how many lumps name the run, from lump 0 on, past texinfo and brush sides
  int64_t run_bytes;    // rounded down to kRecordSizesMultiple
  bool sparse;          // the run is a hole in the file; otherwise bytes that all differ from their neighbours
  int expected_status;  // 1: refused for its length
};

// The sample level, its chosen lumps pointed at one run after everything
// else; the run is written in pieces, so this program stays small while it
// times pellix (a process starts with the peak of the one that starts it).
void WriteSharedRunLevel(const SharedRunLevel& level, const fs::path& path) {
  std::vector<uint8_t> head = BuildLevelFile(SampleLevel());
  int64_t run = level.run_bytes / kRecordSizesMultiple * kRecordSizesMultiple;
  LevelLayout layout;
  int named = 0;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT && named < level.lumps; ++lump) {
    if (lump == LUMP_TEXINFO || lump == LUMP_BRUSHSIDES || lump == LUMP_RESERVED) continue;
    layout.directory_overrides[lump] = {static_cast<int32_t>(head.size()), static_cast<int32_t>(run)};
    ++named;
  }
  head = BuildLevelFile(SampleLevel(), layout);
  WriteFileBytes(path.string(), head);
  if (level.sparse) {
    fs::resize_file(path, head.size() + static_cast<uintmax_t>(run));
    return;
  }
  std::ofstream stream(path, std::ios::binary | std::ios::app);
  std::vector<char> piece(1 << 16);
  for (int64_t written = 0; written < run; written += static_cast<int64_t>(piece.size())) {
    for (size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>((written + static_cast<int64_t>(i)) * 7);
    stream.write(piece.data(), static_cast<std::streamsize>(std::min<int64_t>(run - written, piece.size())));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: carried_lumps_memory PELLIX WORK_DIR\n", stderr);
    return 2;
  }
  const SharedRunLevel levels[] = {
      {"1 lump, 64 MiB", 1, int64_t{64} << 20, false, 0},
      {"8 lumps, one 64 MiB", 8, int64_t{64} << 20, false, 0},
      {"16 lumps, one 255 MiB", 16, int64_t{255} << 20, true, 1},
  };
  fs::path work = argv[2];
  fs::create_directories(work);
  std::printf("\n%-24s %10s %10s %10s %10s  %s\n", "pellix, lumps sharing", "input MiB", "output MiB", "ms",
              "peak MiB", "end");
  for (const SharedRunLevel& level : levels) {
    fs::path input = work / "shared.bsp";
    fs::path output = work / "out.bsp";
    WriteSharedRunLevel(level, input);
    TimedRun run = RunTimed({argv[1], "-q", input.string(), output.string()}, level.expected_status);
    double output_mib = fs::exists(output) ? static_cast<double>(fs::file_size(output)) / kMiB : 0.0;
    std::printf("%-24s %10.1f %10.1f %10.2f %10.1f  %s\n", level.name,
                static_cast<double>(fs::file_size(input)) / kMiB, output_mib, run.seconds * 1e3,
                static_cast<double>(run.peak_kib) / 1024.0, level.expected_status == 0 ? "written" : "refused");
    fs::remove(input);
    fs::remove(output);
  }
  return 0;
}
