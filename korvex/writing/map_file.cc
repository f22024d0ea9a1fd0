#include "korvex/writing/map_file.h"

#include "common/output/atomic_output.h"

std::FILE* map_file = nullptr;

namespace {
// A large map is written in few, large writes.
char map_file_buffer[1 << 16];
}  // namespace

void OpenMapFile(const char* path) {
  map_file = BeginOutput(path, "wt");
  std::setvbuf(map_file, map_file_buffer, _IOFBF, sizeof map_file_buffer);
}

void CloseMapFile() {
  std::FILE* finished = map_file;
  map_file = nullptr;
  FinishOutput(finished);
}

void ForgetMapFile() { map_file = nullptr; }
