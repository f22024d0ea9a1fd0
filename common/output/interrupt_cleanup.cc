#include "common/output/interrupt_cleanup.h"

#include <csignal>
#include <cstring>

#ifdef _WIN32
#include "common/windows_api.h"

#include <string>

#include "common/native_path.h"
#else
#include <unistd.h>
#endif

namespace {

// Each slot is filled before the handler can see it and only read there, so
// the handler touches nothing that is being changed.
constexpr int kSlots = 4;
char cleanup_paths[kSlots][8192];
volatile std::sig_atomic_t cleanup_armed[kSlots] = {};

int FreeSlot() {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!cleanup_armed[slot]) return slot;
  }
  return -1;
}

bool AnyArmed() {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (cleanup_armed[slot]) return true;
  }
  return false;
}

}  // namespace

#ifdef _WIN32
namespace {

// The names as the wide calls take them, made when a cleanup is armed.
wchar_t wide_cleanup_paths[kSlots][8192];

// The console calls this on a thread of its own; the temporary files were
// opened with delete sharing, so they go once the process has ended.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (cleanup_armed[slot]) {
      cleanup_armed[slot] = 0;
      DeleteFileW(wide_cleanup_paths[slot]);
    }
  }
  return FALSE;
}

}  // namespace

int ArmInterruptCleanup(const char* path) {
  std::wstring wide = WideFromUtf8(path);
  int slot = FreeSlot();
  if (slot < 0 || std::strlen(path) >= sizeof cleanup_paths[slot] ||
      wide.size() >= sizeof wide_cleanup_paths[slot] / sizeof(wchar_t)) {
    return -1;
  }
  std::strcpy(cleanup_paths[slot], path);
  std::wcscpy(wide_cleanup_paths[slot], wide.c_str());
  bool first = !AnyArmed();
  cleanup_armed[slot] = 1;
  if (first) SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  return slot;
}

void DisarmInterruptCleanup(int slot) {
  if (slot < 0 || slot >= kSlots || !cleanup_armed[slot]) return;
  cleanup_armed[slot] = 0;
  if (!AnyArmed()) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

void IgnoreFileSizeSignal() {}

InterruptsHeld::InterruptsHeld() {}
InterruptsHeld::~InterruptsHeld() {}
#else
namespace {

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
    if (cleanup_armed[slot]) {
      cleanup_armed[slot] = 0;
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
  cleanup_armed[slot] = 1;
  return slot;
}

void DisarmInterruptCleanup(int slot) {
  if (slot < 0 || slot >= kSlots || !cleanup_armed[slot]) return;
  cleanup_armed[slot] = 0;
  if (!AnyArmed()) RestoreHandlers();
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

InterruptsHeld::InterruptsHeld() {
  sigset_t set = InterruptingSet();
  sigprocmask(SIG_BLOCK, &set, &saved_mask_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &saved_mask_, nullptr); }
#endif
