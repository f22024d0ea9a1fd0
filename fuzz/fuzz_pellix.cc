// Fuzz target: a whole pellix run after argument checking, on an arbitrary
// level file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "pellix/pellix_run.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PellixOptions options;
  options.input = WriteInputFile(data, size);
  options.output = ScratchFile("output.bsp");
  RunOneInput([&] { ProtectLevel(options); });
  return 0;
}
