// Lumps that a program loads only to write them back unchanged may be larger
// than their tables: engines load such levels. The loader keeps those lumps
// here, as the file's bytes, and the writer puts them back in their place.
// Lumps that name the same bytes of the file share them: a directory may point
// every lump at one range, which is then held once.
#pragma once

#include <array>
#include <cstdint>

#include "level/level_records.h"

struct CarriedLump {
  const char* bytes = nullptr;  // in file byte order, within the carried bytes; null when the lump is in its table
  int32_t length = 0;
};
extern std::array<CarriedLump, LEVEL_LUMP_COUNT> carried_lumps;

// Takes over the tracked buffer that every carried lump's bytes lie in,
// releasing what an earlier load kept.
void KeepCarriedBytes(char* bytes);

// Releases the carried bytes and forgets every carried lump.
void DiscardCarriedLumps();
