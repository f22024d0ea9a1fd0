// Times korvex and pellix on the benchmark levels against the I/O floor of the
// same files, side by side in one run: median wall time over several runs,
// the ratio to the floor and to the synced floor (which replaces its output as
// the programs replace a file: a temporary file, synced, renamed), the time per brush side and the
// peak resident size. pellix also runs on a level whose texinfo records all
// have flags of their own, the most its merge by flags can be asked to do.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/korvex_dialects.h"
#include "bench/timed_run.h"

namespace {

TimedRun Median(const std::vector<std::string>& command, int runs) {
  std::vector<double> times;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    TimedRun once = RunTimed(command);
    times.push_back(once.seconds);
    peak = std::max(peak, once.peak_kib);
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], peak};
}

// Reads the brush side count from the level's lump directory (lump 15).
long BrushSideCount(const std::string& level) {
  std::FILE* stream = std::fopen(level.c_str(), "rb");
  unsigned char header[160] = {};
  if (stream == nullptr || std::fread(header, 1, sizeof header, stream) != sizeof header) return 1;
  std::fclose(stream);
  long length = header[8 + 15 * 8 + 4] | header[8 + 15 * 8 + 5] << 8 | header[8 + 15 * 8 + 6] << 16 |
                static_cast<long>(header[8 + 15 * 8 + 7]) << 24;
  return std::max(1L, length / 4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: bench_runner BIN_DIR WORK_DIR RUNS korvex|pellix|both DIVISORS(e.g. 8,4,2,1)\n", stderr);
    return 2;
  }
  std::string bin = argv[1];
  std::filesystem::path work = argv[2];
  int runs = std::max(1, std::atoi(argv[3]));
  std::string which = argv[4];
  std::vector<int> divisors;
  for (const char* p = argv[5]; *p != '\0'; ++p) {
    if (*p >= '1' && *p <= '9') divisors.push_back(*p - '0');
  }
  std::filesystem::create_directories(work);

  // korvex in its default dialect, then in each of the others it knows.
  std::vector<std::string> variants = {"korvex"};
  if (which != "pellix") {
    for (const std::string& dialect : KorvexDialectsBesideTheDefault(bin + "/korvex")) {
      variants.push_back("korvex:" + dialect);
    }
  }
  variants.push_back("pellix");
  variants.push_back("pellix:distinct-flags");

  std::printf("%-22s %-6s %8s %10s %10s %7s %10s %7s %12s %10s\n", "program", "size", "sides", "median ms",
              "floor ms", "ratio", "synced ms", "ratio", "ns per side", "peak KiB");
  for (int divisor : divisors) {
    std::string level = (work / ("bench_" + std::to_string(divisor) + ".bsp")).string();
    RunTimed({bin + "/make_bench_level", std::to_string(divisor), level});
    std::string distinct_flags_level = (work / ("bench_" + std::to_string(divisor) + "_flags.bsp")).string();
    RunTimed({bin + "/make_bench_level", std::to_string(divisor), distinct_flags_level, "distinct-flags"});
    long sides = BrushSideCount(level);
    std::string size_name = divisor == 1 ? "1/1" : "1/" + std::to_string(divisor);
    for (const std::string& variant : variants) {
      std::string program = variant.substr(0, variant.find(':'));
      if (which != "both" && which != program) continue;
      std::string output = (work / (program == "korvex" ? "out.map" : "out.bsp")).string();
      std::string tool = bin + "/" + program;
      const std::string& input = variant == "pellix:distinct-flags" ? distinct_flags_level : level;
      std::vector<std::string> command = {tool, input, output};
      if (program == "korvex" && variant != program) {
        command.insert(command.begin() + 1, "--format=" + variant.substr(program.size() + 1));
      }
      // The floor of the row before wrote the level's own bytes there, and
      // korvex refuses to replace a level with a map.
      std::filesystem::remove(output);
      TimedRun measured = Median(command, runs);
      long output_bytes = static_cast<long>(std::filesystem::file_size(output));
      std::vector<std::string> floor_command = {bin + "/io_floor", input, output, std::to_string(output_bytes)};
      TimedRun floor = Median(floor_command, runs);
      floor_command.push_back("sync");
      TimedRun synced_floor = Median(floor_command, runs);
      std::printf("%-22s %-6s %8ld %10.2f %10.2f %7.2f %10.2f %7.2f %12.1f %10ld\n", variant.c_str(),
                  size_name.c_str(), sides, measured.seconds * 1e3, floor.seconds * 1e3,
                  measured.seconds / floor.seconds, synced_floor.seconds * 1e3,
                  measured.seconds / synced_floor.seconds, measured.seconds * 1e9 / static_cast<double>(sides),
                  measured.peak_kib);
    }
  }
  return 0;
}
