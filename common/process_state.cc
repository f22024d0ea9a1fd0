#include "common/process_state.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// The level tables, the entity table and the tokenizer, with room to spare.
// Constant-initialised, so it is ready before any module adds to it.
constexpr int MAX_STATE_RESETS = 8;
constinit std::array<StateReset, MAX_STATE_RESETS> state_resets{};
constinit int num_state_resets = 0;

}  // namespace

bool AddProcessStateReset(StateReset reset) {
  // Runs before main, where no stop can be caught: a full table is a build
  // that added a module without making room for it.
  if (num_state_resets == MAX_STATE_RESETS) {
    std::fputs("AddProcessStateReset: more than MAX_STATE_RESETS modules hold process-wide state\n", stderr);
    std::abort();
  }
  state_resets[num_state_resets++] = reset;
  return true;
}

void ResetProcessState() {
  for (int i = 0; i < num_state_resets; ++i) state_resets[i]();
}
