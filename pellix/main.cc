// pellix: protects a compiled level against decompiling by pointing every
// brush side at one shared texinfo record per set of surface flags.
#include <cstdio>

#include "common/program_stop.h"
#include "level/level_load.h"
#include "level/level_tables.h"
#include "level/level_write.h"
#include "pellix/brush_side_remap.h"
#include "pellix/texinfo_merge.h"

namespace {

void PrintBanner() {
  std::printf(
      "pellix - anti bsp decompiling program version 0.9\n"
      "\n"
      "Keeps one texinfo per set of surface flags for the brush sides of a level.\n"
      "Written by the pellix developers; free to use and share.\n");
}

void PrintSyntax(const char* program) {
  std::printf(
      "\nSyntax:\n   %s input.bsp output.bsp\n\n Removes texinfo information from input.bsp and writes "
      "output.bsp.\n",
      program);
}

int Run(int argc, char** argv) {
  PrintBanner();
  if (argc != 3) {
    PrintSyntax(argv[0]);
    return 0;
  }

  LoadBSPFile(argv[1]);
  MergeTexinfos();
  std::printf("%5i unique texinfos from %i\n", num_unique_texinfos, num_texinfo);
  RemapBrushSides();
  WriteBSPFile(argv[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const ProgramStop& stop) {
    return stop.status;
  }
}
