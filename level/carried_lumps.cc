/*
 * Holds one slot per lump that owns its buffer: a new buffer replaces and frees the old one, and
 * discarding empties the slots for reuse.
 */
#include "level/carried_lumps.h"

#include "common/tracked_memory.h"

std::array<CarriedLump, LEVEL_LUMP_COUNT> carried_lumps;

void KeepCarriedLump(int lump_index, char* bytes, int32_t length) {
  CarriedLump& lump = carried_lumps[static_cast<size_t>(lump_index)];
  TrackedFree(lump.bytes);
  lump = {bytes, length};
}

void DiscardCarriedLumps() {
  for (CarriedLump& lump : carried_lumps) {
    TrackedFree(lump.bytes);
    lump = CarriedLump{};
  }
}
