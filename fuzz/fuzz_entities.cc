// Fuzz target: the tokenizer and entity parser on arbitrary entity text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entities/entity_table.h"
#include "fuzz/fuzz_support.h"
#include "level/level_tables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An input of MAX_MAP_ENTDATA bytes or more is cut to one byte less than that.
  size_t length = size < MAX_MAP_ENTDATA ? size : MAX_MAP_ENTDATA - 1;
  // Clears what the previous input left, as a shorter one would otherwise be followed by its tail.
  std::memset(entdata.data(), 0, entdata.size());
  std::memcpy(entdata.data(), data, length);
  entdata_size = static_cast<int32_t>(length);
  RunOneInput([] { ParseEntityLump(); });
  return 0;
}
