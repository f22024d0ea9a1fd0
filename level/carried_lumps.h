// Lumps that a program loads only to write them back unchanged may be larger
// than their tables: engines load such levels. The loader keeps those lumps
// here, as the file's bytes, and the writer puts them back in their place.
#pragma once

#include <array>
#include <cstdint>

#include "level/level_records.h"

struct CarriedLump {
  char* bytes = nullptr;  // a tracked buffer in file byte order, null when the lump is in its table
  int32_t length = 0;
};
extern std::array<CarriedLump, LEVEL_LUMP_COUNT> carried_lumps;

// Takes over a tracked buffer of length bytes as lump lump_index.
void KeepCarriedLump(int lump_index, char* bytes, int32_t length);

// Releases every carried lump and forgets them.
void DiscardCarriedLumps();
