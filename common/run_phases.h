// The shape both programs' runs share: a table of phases in their order, each
// with its name and its step, which the run walks from the first to the last,
// telling an after-phase hook of each phase that ended without a stop. The
// table is each program's one list of its phases.
#pragma once

#include <cstddef>
#include <functional>

template <typename Run, typename Phase>
struct RunPhase {
  Phase phase;
  const char* name;  // what the harnesses that count phases call it
  void (Run::*step)();
};

// True when row i names phase i: the enum and the table list the same
// phases in the same order.
template <typename Run, typename Phase, size_t N>
constexpr bool PhasesInOrder(const RunPhase<Run, Phase> (&phases)[N]) {
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<size_t>(phases[i].phase) != i) return false;
  }
  return true;
}

template <typename Run, typename Phase, size_t N>
void WalkPhases(Run& run, const RunPhase<Run, Phase> (&phases)[N], const std::function<void(Phase)>& after_phase) {
  for (const RunPhase<Run, Phase>& row : phases) {
    (run.*row.step)();
    if (after_phase) after_phase(row.phase);
  }
}
