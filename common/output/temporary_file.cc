#include "common/output/temporary_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>

#include "common/fatal_error.h"
#include "common/native_path.h"
#include "common/output/atomic_output_platform.h"
#include "common/output/interrupts/interrupt_cleanup.h"

namespace platform = output_platform;

namespace {

constexpr int kNameAttempts = 100;

// Fixed length whatever the target's name, so that every name the file
// system accepts can be replaced; random, so that a second run or another
// user's file is met only by chance, and then the exclusive create turns it
// away.
std::string TemporaryName() {
  static std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(),
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".partial-";
  for (int i = 0; i < 8; ++i) name += kAlphabet[generator() % 36];
  return name;
}

}  // namespace

// Created with the signals held, so that no file exists before its cleanup
// is armed.
std::FILE* TemporaryFile::Create(const OutputTarget& target) {
  bool text = !target.binary;
  int reason = 0;
  int descriptor = -1;
  for (int attempt = 0; attempt < kNameAttempts && descriptor < 0; ++attempt) {
    std::string temporary = Utf8FromPath(PathFromUtf8(target.plan.final_path).parent_path() / TemporaryName());
    InterruptsHeld held;
    interrupt_slot_ = ArmInterruptCleanup(temporary.c_str());
    if (interrupt_slot_ < 0) FailToOpen(target.name, ENAMETOOLONG);
    descriptor = platform::CreateExclusive(temporary, text);
    reason = errno;
    if (descriptor >= 0) {
      // Moved, since a copy could fail for want of memory with the file made
      // and its name lost.
      path_ = std::move(temporary);
    } else {
      DisarmInterruptCleanup(interrupt_slot_);
      interrupt_slot_ = -1;
      if (reason != EEXIST) break;
    }
  }
  if (descriptor < 0) {
    // Where the target does not exist, this is what an ordinary open would say.
    if (target.plan.facts.exists || reason == EEXIST) {
      FatalError("Error opening %s: cannot create a temporary file beside it: %s", target.name.c_str(),
                 std::strerror(reason));
    }
    FailToOpen(target.name, reason);
  }
  std::FILE* stream = fdopen(descriptor, text ? "w" : "wb");
  if (stream == nullptr) {
    reason = errno;
    platform::CloseDescriptor(descriptor);
    FailToOpen(target.name, reason);
  }
  return stream;
}

// A stop between arming the cleanup and making the file (no memory for the
// name's conversion, say) leaves a slot armed without a file: it goes too.
int TemporaryFile::Remove() {
  int reason = 0;
  InterruptsHeld held;
  if (!path_.empty() && !kept_ && RemoveNativeFile(path_.c_str()) != 0) reason = errno;
  DisarmInterruptCleanup(interrupt_slot_);
  interrupt_slot_ = -1;
  path_.clear();
  return reason;
}

void TemporaryFile::Placed() {
  path_.clear();
  DisarmInterruptCleanup(interrupt_slot_);
  interrupt_slot_ = -1;
}

void TemporaryFile::Keep() {
  kept_ = true;
  DisarmInterruptCleanup(interrupt_slot_);
  interrupt_slot_ = -1;
}
