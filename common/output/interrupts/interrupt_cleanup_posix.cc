// The interrupt cleanup on POSIX hosts: signal handlers, and the signal mask
// for the holds.
#include "common/output/interrupts/interrupt_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "common/output/interrupts/interrupt_cleanup_slots.h"

using interrupt_slots::AnyArmed;
using interrupt_slots::armed;
using interrupt_slots::FreeSlot;
using interrupt_slots::kSlots;

namespace {

static_assert(sizeof(sigset_t) <= 128 && alignof(sigset_t) <= 8, "InterruptsHeld keeps the mask in 128 bytes");

char cleanup_paths[kSlots][interrupt_slots::kPathLength];

constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kInterruptingSignals / sizeof kInterruptingSignals[0];
struct sigaction earlier_actions[kSignalCount];
bool handlers_installed = false;

sigset_t InterruptingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kInterruptingSignals) sigaddset(&set, signal_number);
  return set;
}

// Only async-signal-safe calls: unlink, sigaction and raise. The signal stays
// blocked until the handler returns, and is then taken with its default
// action, so the exit status still names it.
void OnInterrupt(int signal_number) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (armed[slot]) {
      armed[slot] = 0;
      unlink(cleanup_paths[slot]);
    }
  }
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
}

void InstallHandlers() {
  if (handlers_installed) return;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  action.sa_mask = InterruptingSet();
  for (int i = 0; i < kSignalCount; ++i) {
    sigaction(kInterruptingSignals[i], nullptr, &earlier_actions[i]);
    if (earlier_actions[i].sa_handler == SIG_IGN) continue;
    sigaction(kInterruptingSignals[i], &action, nullptr);
  }
  handlers_installed = true;
}

// The signals a deferral holds back once, and the one it holds.
constexpr int kDeferrableSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kDeferrableCount = sizeof kDeferrableSignals / sizeof kDeferrableSignals[0];
struct sigaction actions_before_deferral[kDeferrableCount];
volatile std::sig_atomic_t deferred_signal = 0;

// Async-signal-safe: the first signal is only noted; a second is taken as
// the interrupt handler takes one.
void OnDeferrableInterrupt(int signal_number) {
  if (deferred_signal == 0) {
    deferred_signal = signal_number;
    return;
  }
  OnInterrupt(signal_number);
}

void RestoreHandlers() {
  if (!handlers_installed) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kInterruptingSignals[i], &earlier_actions[i], nullptr);
  handlers_installed = false;
}

}  // namespace

int ArmInterruptCleanup(const char* path) {
  int slot = FreeSlot();
  if (slot < 0 || std::strlen(path) >= sizeof cleanup_paths[slot]) return -1;
  InstallHandlers();
  std::strcpy(cleanup_paths[slot], path);
  armed[slot] = 1;
  return slot;
}

void DisarmInterruptCleanup(int slot) {
  if (slot < 0 || slot >= kSlots || !armed[slot]) return;
  armed[slot] = 0;
  if (!AnyArmed()) RestoreHandlers();
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

InterruptsHeld::InterruptsHeld() {
  sigset_t set = InterruptingSet();
  sigset_t saved;
  sigprocmask(SIG_BLOCK, &set, &saved);
  std::memcpy(saved_mask_, &saved, sizeof saved);
}

InterruptsHeld::~InterruptsHeld() {
  sigset_t saved;
  std::memcpy(&saved, saved_mask_, sizeof saved);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// SA_RESTART lets the writes of the copy go on after the first signal.
FirstInterruptDeferred::FirstInterruptDeferred() {
  deferred_signal = 0;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnDeferrableInterrupt;
  action.sa_flags = SA_RESTART;
  action.sa_mask = InterruptingSet();
  for (int i = 0; i < kDeferrableCount; ++i) {
    sigaction(kDeferrableSignals[i], nullptr, &actions_before_deferral[i]);
    if (actions_before_deferral[i].sa_handler == SIG_IGN) continue;
    sigaction(kDeferrableSignals[i], &action, nullptr);
  }
}

// The noted signal is raised once the actions from before are back, so it
// ends the process as it would have, only later.
FirstInterruptDeferred::~FirstInterruptDeferred() {
  for (int i = 0; i < kDeferrableCount; ++i) sigaction(kDeferrableSignals[i], &actions_before_deferral[i], nullptr);
  int noted = deferred_signal;
  deferred_signal = 0;
  if (noted != 0) raise(noted);
}
