// Fuzz target: the whole korvex pipeline after argument checking, on an
// arbitrary level file: loading, entity text, ownership, the reference check
// and the map writer.
#include <cstddef>
#include <cstdint>

#include "entities/entity_table.h"
#include "fuzz/fuzz_support.h"
#include "korvex/brush_model.h"
#include "korvex/decompiled_lumps.h"
#include "korvex/korvex_run.h"
#include "korvex/level_check.h"
#include "korvex/map_file.h"
#include "korvex/map_writer.h"
#include "level/level_load.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceStandardOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = WriteInputFile(data, size);
  std::string output = ScratchFile("output.map");
  RunOneInput(
      [&] {
        LoadBSPFile(input.c_str(), AfterLastLump::kSkip, kDecompiledLumps);
        ParseEntityLump();
        SetBrushModel();
        CheckLevelReferences();
        OpenMapFile(output.c_str());
        WriteMap();
        CloseMapFile();
      },
      ResetKorvexRun);
  return 0;
}
