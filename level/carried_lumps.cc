/*
 * Owns the one buffer that carried_lumps entries point into, freeing it on replacement or discard.
 */
#include "level/carried_lumps.h"

#include "common/tracked_memory.h"

std::array<CarriedLump, LEVEL_LUMP_COUNT> carried_lumps;

namespace {
char* carried_bytes = nullptr;  // a tracked buffer
}  // namespace

// Leaves carried_lumps untouched, so entries into the old buffer dangle until set anew.
void KeepCarriedBytes(char* bytes) {
  TrackedFree(carried_bytes);
  carried_bytes = bytes;
}

void DiscardCarriedLumps() {
  TrackedFree(carried_bytes);
  carried_bytes = nullptr;
  carried_lumps.fill(CarriedLump{});
}
