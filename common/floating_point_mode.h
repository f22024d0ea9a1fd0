// The rounding and precision settings of the floating-point unit belong to
// each thread. A thread that computes what the main thread would have
// computed takes the main thread's settings first: on x86 that includes the
// x87 precision, which decides every extended-precision result and which
// some systems start new threads with at 53 bits instead of 64.
#pragma once

#include <cfenv>

class FloatingPointMode {
 public:
  // The settings of the calling thread.
  static FloatingPointMode OfThisThread() {
    FloatingPointMode mode;
    std::fegetenv(&mode.environment_);
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("fnstcw %0" : "=m"(mode.x87_control_));
#endif
    return mode;
  }

  // Gives the calling thread these settings.
  void Apply() const {
    std::fesetenv(&environment_);
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("fldcw %0" : : "m"(x87_control_));
#endif
  }

 private:
  std::fenv_t environment_{};
#if defined(__x86_64__) || defined(__i386__)
  unsigned short x87_control_ = 0;
#endif
};
