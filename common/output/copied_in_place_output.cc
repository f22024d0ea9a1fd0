// An output for a target with several names: the complete content is made
// beside it and then written over the target's own bytes, so that every
// name sees the new content.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/fatal_error.h"
#include "common/message_stream.h"
#include "common/output/atomic_output_platform.h"
#include "common/output/interrupts/interrupt_cleanup.h"
#include "common/output/output_route.h"
#include "common/output/temporary_file.h"

namespace platform = output_platform;

namespace {

InPlaceCopyObserver in_place_copy_observer = nullptr;

class CopiedInPlaceOutput final : public OutputRoute {
 public:
  explicit CopiedInPlaceOutput(const OutputTarget& target) : name_(target.name) {}
  ~CopiedInPlaceOutput() override { Discard(); }

  // The target is opened first, so that one that cannot be written is
  // refused before anything is made beside it.
  void Open(const OutputTarget& target) {
    target_descriptor_ = platform::OpenTargetForCopy(target.plan.final_path);
    if (target_descriptor_ < 0) FailToOpen(name_, errno);
    stream_ = temporary_.Create(target);
  }

  OutputStrategy strategy() const override { return OutputStrategy::kCopyInPlace; }

  void StartWriteback() override {
    if (stream_ != nullptr) platform::StartWriteback(fileno(stream_));
  }

  void Finish() override;

  void Discard() override {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    if (target_descriptor_ >= 0) platform::CloseDescriptor(target_descriptor_);
    target_descriptor_ = -1;
    temporary_.Remove();
  }

 private:
  std::string name_;
  int target_descriptor_ = -1;
  TemporaryFile temporary_;
};

// The complete content is on disk beside the target, and the room for it is
// taken, before a byte of the target changes. The copy then runs with the
// signals held, so it is not cut short; should it fail all the same, or the
// process be killed, the complete copy is kept and the message names it.
// What could not be tidied after a copy that succeeded is a warning.
void CopiedInPlaceOutput::Finish() {
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && platform::SyncToDisk(fileno(stream_)) == 0;
  if (!written) FatalError("File write failure");
  long long length = platform::DescriptorLength(fileno(stream_));
  if (length < 0 || platform::ReserveLength(target_descriptor_, length) != 0) FatalError("File write failure");
  InterruptsHeld held;
  int reason = platform::CopyOver(fileno(stream_), target_descriptor_, length, in_place_copy_observer, temporary_.path());
  int target = target_descriptor_;
  target_descriptor_ = -1;
  if (!platform::CloseDescriptorChecked(target) && reason == 0) reason = errno;
  if (reason != 0) {
    temporary_.Keep();
    FatalError("Error writing %s: %s; the complete output is kept in %s", name_.c_str(), std::strerror(reason),
               temporary_.path().c_str());
  }
  std::FILE* stream = stream_;
  stream_ = nullptr;
  std::fclose(stream);
  std::string temporary = temporary_.path();
  if (int left = temporary_.Remove(); left != 0) {
    std::fprintf(MessageStream(),
                 "Warning: %s is written, but its temporary copy %s could not be removed: %s; it may be deleted\n",
                 name_.c_str(), temporary.c_str(), std::strerror(left));
  }
}

}  // namespace

std::unique_ptr<OutputRoute> OpenOutputCopiedInPlace(const OutputTarget& target) {
  auto route = std::make_unique<CopiedInPlaceOutput>(target);
  route->Open(target);
  return route;
}

void SetInPlaceCopyObserver(InPlaceCopyObserver observer) { in_place_copy_observer = observer; }
