// An output written as it is made through an ordinary open of the target or
// a copy of the descriptor its name stands for: a device, a log, a pipe.
#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/fatal_error.h"
#include "common/native_path.h"
#include "common/output/atomic_output_platform.h"
#include "common/output/output_route.h"
#include "common/standard_output.h"

namespace platform = output_platform;

namespace {

class DescriptorOutput final : public OutputRoute {
 public:
  explicit DescriptorOutput(std::FILE* opened) { stream_ = opened; }
  ~DescriptorOutput() override { Discard(); }

  OutputStrategy strategy() const override { return OutputStrategy::kDescriptor; }

  void Finish() override {
    bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
    std::FILE* stream = stream_;
    stream_ = nullptr;
    bool closed = std::fclose(stream) == 0;
    if (!written || !closed) FatalError("File write failure");
  }

  // What the stream still holds goes out as it is closed, as it would have
  // had the run gone on.
  void Discard() override {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
  }
};

// Only a target that can seek back takes the output as it is made: a map
// that stops part way would leave a pipe's reader what looks like a whole
// map, and a level needs to go back to its first byte for its directory,
// which a descriptor in append mode, or part way into its file, cannot
// give. Any other target gets the output gathered, whole and in order.
bool TakesTheOutputAsMade(const OutputTarget& target, std::FILE* opened) {
  return platform::IsSeekable(opened) && !platform::IsAppending(opened) &&
         (!target.binary || platform::IsAtStart(opened));
}

// The route's stream is a copy of the descriptor, which goes.
std::FILE* StreamOnHeldDescriptor(const OutputTarget& target) {
  std::FILE* opened = platform::OpenDescriptorStream(target.opened_at_plan, target.binary);
  int reason = errno;
  platform::CloseDescriptor(target.opened_at_plan);
  errno = reason;
  return opened;
}

std::FILE* OpenStream(const OutputTarget& target) {
  const OutputPlan& plan = target.plan;
  if (target.opened_at_plan >= 0) return StreamOnHeldDescriptor(target);
  if (plan.descriptor_behind >= 0) return platform::OpenDescriptorStream(plan.descriptor_behind, target.binary);
  return OpenNativeFile(target.name.c_str(), target.mode.c_str());
}

}  // namespace

std::unique_ptr<OutputRoute> OpenOutputThroughDescriptor(const OutputTarget& target) {
  const OutputPlan& plan = target.plan;
  // A standard descriptor closed at start holds /dev/null now, which is not
  // what the name asked for.
  if (StandardDescriptorWasClosed(plan.descriptor_behind)) FailToOpen(target.name, EBADF);
  std::FILE* opened = OpenStream(target);
  if (opened == nullptr) FailToOpen(target.name, errno);
  if (TakesTheOutputAsMade(target, opened)) return std::make_unique<DescriptorOutput>(opened);
  return OpenGatheredOutput(target, opened, true);
}
