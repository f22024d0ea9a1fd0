/*
 * Opens the map output and lends it one static buffer that outlives the call.
 */
#include "korvex/writing/map_file.h"

#include "common/output/atomic_output.h"

namespace {
char map_file_buffer[1 << 16];
}  // namespace

OutputSink& OpenMapFile(OutputFile& output) {
  OutputSink& map = output.Open();
  map.SetBuffer(map_file_buffer, sizeof map_file_buffer);
  return map;
}
