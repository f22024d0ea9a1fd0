// Fuzz target: a whole korvex run on an arbitrary level file, in every map
// dialect: loading, entity text, ownership, the reference check and the map
// writer; the dialects written for compilers once more with the seal fillers.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "korvex/korvex_run.h"
#include "korvex/dialects/map_dialect.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KorvexOptions options;
  options.input = WriteInputFile(data, size);
  options.output = ScratchFile("output.map");
  for (const MapDialect* dialect : MapDialects()) {
    options.dialect = *dialect;
    options.seal = false;
    RunOneInput([&] { DecompileLevel(options); });
    if (!dialect->for_compilers) continue;
    options.seal = true;
    RunOneInput([&] { DecompileLevel(options); });
  }
  return 0;
}
