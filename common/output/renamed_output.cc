// An output that replaces its target by renaming a complete new file over
// the file the name leads to.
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

class RenamedOutput final : public OutputRoute {
 public:
  explicit RenamedOutput(const OutputTarget& target)
      : name_(target.name), final_path_(target.plan.final_path), facts_(target.plan.facts) {}
  ~RenamedOutput() override { Discard(); }

  void Open(const OutputTarget& target) { stream_ = temporary_.Create(target); }

  OutputStrategy strategy() const override { return OutputStrategy::kRename; }

  void StartWriteback() override {
    if (stream_ != nullptr) platform::StartWriteback(fileno(stream_));
  }

  void Finish() override;

  void Discard() override {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    temporary_.Remove();
  }

 private:
  std::string name_;
  std::string final_path_;
  TargetFacts facts_;
  TemporaryFile temporary_;
};

// The new file is made open to its creator alone and gets its final mode
// just before it takes the target's place; one that cannot be given it is
// still put in place, with a warning that says what it is left with.
void RenamedOutput::Finish() {
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && platform::SyncToDisk(fileno(stream_)) == 0;
  int mode_left = 0;
  int mode_refused = written ? platform::ApplyFinalMode(fileno(stream_), facts_, &mode_left) : 0;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  bool closed = std::fclose(stream) == 0;
  if (!written || !closed) FatalError("File write failure");
  bool replaced;
  {
    InterruptsHeld held;
    replaced = platform::ReplaceTarget(temporary_.path(), final_path_);
    if (replaced) temporary_.Placed();
  }
  if (!replaced) FatalError("File write failure");
  if (mode_refused != 0) {
    std::fprintf(MessageStream(), "Warning: %s is written, but its mode could not be set to %04o: %s; it is left %04o\n",
                 name_.c_str(), static_cast<unsigned>(facts_.mode), std::strerror(mode_refused),
                 static_cast<unsigned>(mode_left));
  }
}

}  // namespace

std::unique_ptr<OutputRoute> OpenRenamedOutput(const OutputTarget& target) {
  auto route = std::make_unique<RenamedOutput>(target);
  route->Open(target);
  return route;
}
