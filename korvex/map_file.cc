#include "korvex/map_file.h"

#include "common/fatal_error.h"
#include "common/file_access.h"

std::FILE* map_file = nullptr;

void OpenMapFile(const char* path) { map_file = OpenForWritingText(path); }

void CloseMapFile() {
  bool failed = std::ferror(map_file) != 0;
  if (std::fclose(map_file) != 0) failed = true;
  map_file = nullptr;
  if (failed) FatalError("File write failure");
}
