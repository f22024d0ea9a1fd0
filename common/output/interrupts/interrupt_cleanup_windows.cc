// The interrupt cleanup on Windows: a console control handler. The console
// runs it on a thread of its own, which no mask holds back, so the holds do
// nothing here.
#include "common/output/interrupts/interrupt_cleanup.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "common/output/interrupts/interrupt_cleanup_slots.h"
#include "common/utf16_names.h"
#include "common/windows_api.h"

using interrupt_slots::AnyArmed;
using interrupt_slots::armed;
using interrupt_slots::FreeSlot;
using interrupt_slots::kSlots;

namespace {

// The names as the wide calls take them, made when a cleanup is armed.
wchar_t wide_cleanup_paths[kSlots][interrupt_slots::kPathLength];

// The console calls this on a thread of its own; the temporary files were
// opened with delete sharing, so they go once the process has ended.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (armed[slot]) {
      armed[slot] = 0;
      DeleteFileW(wide_cleanup_paths[slot]);
    }
  }
  return FALSE;
}

}  // namespace

int ArmInterruptCleanup(const char* path) {
  std::wstring wide = WideFromUtf8(path);
  int slot = FreeSlot();
  if (slot < 0 || std::strlen(path) >= interrupt_slots::kPathLength ||
      wide.size() >= sizeof wide_cleanup_paths[slot] / sizeof(wchar_t)) {
    return -1;
  }
  std::wcscpy(wide_cleanup_paths[slot], wide.c_str());
  bool first = !AnyArmed();
  armed[slot] = 1;
  if (first) SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  return slot;
}

void DisarmInterruptCleanup(int slot) {
  if (slot < 0 || slot >= kSlots || !armed[slot]) return;
  armed[slot] = 0;
  if (!AnyArmed()) SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

void IgnoreFileSizeSignal() {}

InterruptsHeld::InterruptsHeld() {}
InterruptsHeld::~InterruptsHeld() {}

FirstInterruptDeferred::FirstInterruptDeferred() {}
FirstInterruptDeferred::~FirstInterruptDeferred() {}
