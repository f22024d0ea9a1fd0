#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "common/process_state.h"
#include "common/program_stop.h"
#include "common/tracked_memory.h"

std::string ScratchFile(const char* name) {
  // Under TMPDIR when it is set, so that fuzz/run.sh finds the folder inside
  // its own work folder and removes it with that.
  static std::string folder = [] {
    const char* temp = std::getenv("TMPDIR");
    std::string base = temp != nullptr && temp[0] != '\0' ? temp : "/tmp";
    std::string pattern = base + "/korvex-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    return made != nullptr ? std::string(made) : base;
  }();
  return folder + "/" + name;
}

std::string WriteInputFile(const uint8_t* data, size_t size) {
  std::string path = ScratchFile("input.bsp");
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, stream) != size) std::abort();
  std::fclose(stream);
  return path;
}

namespace {

ssize_t DropBytes(void*, const char*, size_t size) { return static_cast<ssize_t>(size); }

}  // namespace

// Descriptor 1 leads to /dev/null, and the stream the programs print to
// takes their bytes as a run's standard output does and drops them in this
// process: a map's progress is flushed once per brush, and a system call for
// each of those was a good part of writing a small map.
void SilenceStandardOutput() {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  std::FILE* dropped = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, DropBytes, nullptr, nullptr});
  if (dropped == nullptr) std::abort();
  stdout = dropped;
}

namespace {

// A descriptor left open takes the lowest free number, so this moves with
// every leaked one.
int LowestFreeDescriptor() {
  int lowest = dup(0);
  if (lowest >= 0) close(lowest);
  return lowest;
}

}  // namespace

int RunOneInput(const std::function<void()>& phases) {
  int64_t bytes_before = bytes_in_use;
  int descriptor_before = LowestFreeDescriptor();
  int status = 0;
  try {
    phases();
  } catch (const ProgramStop& stop) {
    status = stop.status;
  }
  ResetProcessState();
  if (bytes_in_use != bytes_before) {
    std::fprintf(stderr, "tracked memory leaked: %lld bytes before the input, %lld after it (stop status %d)\n",
                 static_cast<long long>(bytes_before), static_cast<long long>(bytes_in_use), status);
    std::abort();
  }
  if (LowestFreeDescriptor() != descriptor_before) {
    std::fprintf(stderr, "a descriptor was left open by the input (stop status %d)\n", status);
    std::abort();
  }
  return status;
}
