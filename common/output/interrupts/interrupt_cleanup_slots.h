// The table of temporary files that an interrupt removes, which both hosts'
// handlers read. Each slot is filled before the handler can see it and only
// read there, so the handler touches nothing that is being changed.
#pragma once

#include <csignal>
#include <cstddef>

namespace interrupt_slots {

constexpr int kSlots = 4;
constexpr size_t kPathLength = 8192;  // characters of a name, its terminating NUL included

inline volatile std::sig_atomic_t armed[kSlots] = {};

inline int FreeSlot() {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!armed[slot]) return slot;
  }
  return -1;
}

inline bool AnyArmed() {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (armed[slot]) return true;
  }
  return false;
}

}  // namespace interrupt_slots
