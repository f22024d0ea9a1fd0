// Times what level designers and server admins do most: one small level per
// run (the start-up row) and a folder of levels in one loop (the batch row),
// each program against the I/O floor of the same files. Program and floor
// runs alternate, so that a change in the machine's load touches both alike.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/timed_run.h"

namespace {

constexpr int kMinimumStartupRuns = 51;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Job {
  std::vector<std::string> program_command;
  std::vector<std::string> floor_command;
  std::vector<std::string> synced_floor_command;
};

enum class Measured { kProgram, kFloor, kSyncedFloor };

// The floor writes as many bytes as the program's output, so each program
// runs once first to learn them.
std::vector<Job> JobsFor(const std::string& bin, const std::filesystem::path& work, const std::string& program,
                         const std::vector<std::string>& levels) {
  std::string output = (work / (program == "korvex" ? "out.map" : "out.bsp")).string();
  std::vector<Job> jobs;
  for (const std::string& level : levels) {
    Job job;
    job.program_command = {bin + "/" + program, level, output};
    RunTimed(job.program_command);
    // The floor writes a file of its own: its bytes are the level's, and
    // korvex refuses to replace a level with a map.
    job.floor_command = {bin + "/io_floor", level, output + ".floor",
                         std::to_string(std::filesystem::file_size(output))};
    job.synced_floor_command = job.floor_command;
    job.synced_floor_command.push_back("sync");
    jobs.push_back(job);
  }
  return jobs;
}

double TimeLoop(const std::vector<Job>& jobs, Measured measured) {
  double seconds = 0;
  for (const Job& job : jobs) {
    const std::vector<std::string>& command = measured == Measured::kProgram ? job.program_command
                                              : measured == Measured::kFloor ? job.floor_command
                                                                             : job.synced_floor_command;
    seconds += RunTimed(command).seconds;
  }
  return seconds;
}

void PrintRow(const std::string& program, const char* row, int runs, size_t levels, double program_seconds,
              double floor_seconds, double synced_floor_seconds) {
  std::printf("%-7s %-9s %6zu %6d %10.3f %10.3f %7.2f %10.3f %7.2f\n", program.c_str(), row, levels, runs,
              program_seconds * 1e3, floor_seconds * 1e3, program_seconds / floor_seconds, synced_floor_seconds * 1e3,
              program_seconds / synced_floor_seconds);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fputs("usage: startup_runner BIN_DIR WORK_DIR RUNS startup|batch LEVEL...\n", stderr);
    return 2;
  }
  std::string bin = argv[1];
  std::filesystem::path work = argv[2];
  int runs = std::max(1, std::atoi(argv[3]));
  std::string row = argv[4];
  std::vector<std::string> levels(argv + 5, argv + argc);
  if (row == "startup") {
    runs = std::max(runs, kMinimumStartupRuns);
  } else if (row != "batch") {
    std::fputs("startup_runner: the row is startup or batch\n", stderr);
    return 2;
  }
  std::filesystem::create_directories(work);

  // The synced floor replaces its output as the programs replace a file (a
  // temporary file, synced, renamed into place): the difference between the
  // two floors is what that safe replace costs on this disk.
  std::printf("%-7s %-9s %6s %6s %10s %10s %7s %10s %7s\n", "program", "row", "levels", "runs", "median ms", "floor ms",
              "ratio", "synced ms", "ratio");
  for (std::string program : {"korvex", "pellix"}) {
    std::vector<Job> jobs = JobsFor(bin, work, program, levels);
    std::vector<double> program_times;
    std::vector<double> floor_times;
    std::vector<double> synced_floor_times;
    for (int run = 0; run < runs; ++run) {
      program_times.push_back(TimeLoop(jobs, Measured::kProgram));
      floor_times.push_back(TimeLoop(jobs, Measured::kFloor));
      synced_floor_times.push_back(TimeLoop(jobs, Measured::kSyncedFloor));
    }
    PrintRow(program, row == "startup" ? "start-up" : "batch", runs, levels.size(), Median(program_times),
             Median(floor_times), Median(synced_floor_times));
  }
  return 0;
}
