// korvex: decompiles a compiled level into map source.
#include <cstdio>

#include "common/program_stop.h"
#include "entities/entity_table.h"
#include "korvex/brush_model.h"
#include "korvex/level_check.h"
#include "korvex/map_file.h"
#include "korvex/map_writer.h"
#include "level/level_load.h"

namespace {

constexpr char kBanner[] =
    "korvex - .bsp to .map decompiler version 0.9\n"
    "\n"
    "Rebuilds the entities and brushes of a compiled level as map source.\n"
    "Written by the korvex developers; free to use and share.\n"
    "\n";

constexpr char kSyntax[] =
    "Syntax:\n"
    "   korvex.exe input.bsp output.map\n"
    "\n"
    "  Reads input.bsp and writes output.map.\n";

int Run(int argc, char** argv) {
  std::fputs(kBanner, stdout);
  if (argc != 3) {
    std::fputs(kSyntax, stdout);
    return 0;
  }

  std::fputs("--- LoadBSPFile ---\n", stdout);
  LoadBSPFile(argv[1], AfterLastLump::kSkip);
  ParseEntityLump();

  std::fputs("--- SetBrushModel ---\n", stdout);
  SetBrushModel();
  CheckLevelReferences();

  // Created only now, so a level that fails to load or check leaves an
  // existing map file as it was.
  OpenMapFile(argv[2]);
  WriteMap();
  std::fputs("\n", stdout);
  CloseMapFile();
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
