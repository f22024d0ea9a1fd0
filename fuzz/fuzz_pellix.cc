// Fuzz target: the whole pellix pipeline after argument checking, on an
// arbitrary level file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "level/level_load.h"
#include "level/level_write.h"
#include "pellix/brush_side_remap.h"
#include "pellix/pellix_run.h"
#include "pellix/rewritten_lumps.h"
#include "pellix/texinfo_merge.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = WriteInputFile(data, size);
  std::string output = ScratchFile("output.bsp");
  RunOneInput(
      [&] {
        LoadBSPFile(input.c_str(), AfterLastLump::kKeep, kRewrittenLumps);
        MergeTexinfos();
        RemapBrushSides();
        WriteBSPFile(output.c_str());
      },
      ResetPellixRun);
  return 0;
}
