// korvex: decompiles a compiled level into map source.
#include <cstdio>
#include <cstring>

#include "common/fatal_error.h"
#include "entities/entity_table.h"
#include "korvex/brush_model.h"
#include "korvex/level_check.h"
#include "korvex/map_file.h"
#include "korvex/map_format.h"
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

// --- map format option: "--format NAME" or "--format=NAME" before the two
// file names. A stand-in until the programs share one option parser; an
// unknown name ends the run with the framed error.
MapFormat TakeFormatOption(int& argc, char**& argv) {
  MapFormat format = MapFormat::kClassic;
  const char* name = nullptr;
  int taken = 0;
  if (argc >= 2 && std::strncmp(argv[1], "--format=", 9) == 0) {
    name = argv[1] + 9;
    taken = 1;
  } else if (argc >= 3 && std::strcmp(argv[1], "--format") == 0) {
    name = argv[2];
    taken = 2;
  }
  if (name == nullptr) return format;
  if (!MapFormatFromName(name, &format)) {
    FatalError("unknown map format \"%s\"; the formats are classic, standard and valve220", name);
  }
  argc -= taken;
  argv += taken;
  return format;
}
// --- end of the map format option

}  // namespace

int main(int argc, char** argv) {
  std::fputs(kBanner, stdout);
  MapFormat format = TakeFormatOption(argc, argv);
  if (argc != 3) {
    std::fputs(kSyntax, stdout);
    return 0;
  }

  std::fputs("--- LoadBSPFile ---\n", stdout);
  LoadBSPFile(argv[1]);
  ParseEntityLump();

  std::fputs("--- SetBrushModel ---\n", stdout);
  SetBrushModel();
  CheckLevelReferences();

  // Created only now, so a level that fails to load or check leaves an
  // existing map file as it was.
  OpenMapFile(argv[2]);
  WriteMap(format);
  std::fputs("\n", stdout);
  CloseMapFile();
  return 0;
}
