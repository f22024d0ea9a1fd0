/*
 * Opens and closes the shared map stream, clearing the pointer before finishing it.
 */
#include "korvex/map_file.h"

#include "common/atomic_output.h"

std::FILE* map_file = nullptr;

void OpenMapFile(const char* path) { map_file = BeginOutput(path, "wt"); }

void CloseMapFile() {
  std::FILE* finished = map_file;
  map_file = nullptr;
  FinishOutput(finished);
}
