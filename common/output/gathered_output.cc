// An output collected in a scratch file and copied to its destination only
// once it is whole: standard output for "-", and targets that cannot take
// the output as it is made.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/fatal_error.h"
#include "common/output/atomic_output_platform.h"
#include "common/output/interrupts/interrupt_cleanup.h"
#include "common/output/output_route.h"
#include "common/standard_output.h"

namespace platform = output_platform;

namespace {

GatheredCopyObserver gathered_copy_observer = nullptr;

class GatheredOutput final : public OutputRoute {
 public:
  GatheredOutput(const OutputTarget& target, std::FILE* destination, bool owned)
      : name_(target.name), binary_(target.binary), destination_(destination), owns_destination_(owned) {}
  ~GatheredOutput() override { Discard(); }

  void Open() {
    stream_ = platform::OpenScratch(&scratch_folder_);
    if (stream_ == nullptr) {
      FatalError("Error opening %s: cannot create a scratch file in %s: %s", name_.c_str(), scratch_folder_.c_str(),
                 std::strerror(errno));
    }
  }

  OutputStrategy strategy() const override { return OutputStrategy::kGathered; }

  void Finish() override;
  // Copies the whole scratch file to the destination; false when a write
  // there failed.
  bool CopyOut();

  void Discard() override {
    if (stream_ != nullptr) std::fclose(stream_);
    stream_ = nullptr;
    if (owns_destination_ && destination_ != nullptr) std::fclose(destination_);
    destination_ = nullptr;
  }

  [[noreturn]] void FailWrite() override {
    FatalError("Error writing %s: the scratch file in %s could not be written", name_.c_str(),
               scratch_folder_.c_str());
  }

 private:
  std::string name_;
  bool binary_;
  std::FILE* destination_;
  bool owns_destination_;
  std::string scratch_folder_;
};

bool GatheredOutput::CopyOut() {
  static char block[1 << 16];
  bool copied = true;
  bool first = true;
  size_t count;
  while (copied && (count = std::fread(block, 1, sizeof block, stream_)) > 0) {
    copied = std::fwrite(block, 1, count, destination_) == count;
    if (first && gathered_copy_observer != nullptr) {
      copied = std::fflush(destination_) == 0 && copied;
      gathered_copy_observer(name_.c_str());
    }
    first = false;
  }
  return std::fflush(destination_) == 0 && !std::ferror(destination_) && copied;
}

// Nothing reaches the destination unless the whole output was made, and
// once the copy starts an interrupt waits for its end, so that the output
// arrives whole: into a file, every interrupt waits, as the in-place copy's
// do; a pipe's reader may stall the copy, so there a second interrupt ends
// the run at once.
void GatheredOutput::Finish() {
  if (std::fflush(stream_) != 0 || std::ferror(stream_) || std::fseek(stream_, 0, SEEK_SET) != 0) FailWrite();
  if (destination_ == stdout) {
    std::fflush(stdout);
    platform::PrepareStandardOutput(binary_);
  }
  bool copied;
  if (platform::IsRegularFileStream(destination_)) {
    InterruptsHeld held;
    copied = CopyOut();
  } else {
    FirstInterruptDeferred deferred;
    copied = CopyOut();
  }
  if (std::ferror(stream_)) FailWrite();
  std::fclose(stream_);
  stream_ = nullptr;
  if (owns_destination_) {
    copied = std::fclose(destination_) == 0 && copied;
    owns_destination_ = false;
  }
  destination_ = nullptr;
  if (!copied) FatalError("File write failure");
}

}  // namespace

std::unique_ptr<OutputRoute> OpenGatheredOutput(const OutputTarget& target, std::FILE* destination, bool owned) {
  auto route = std::make_unique<GatheredOutput>(target, destination, owned);
  route->Open();
  return route;
}

// Nothing could reach standard output once the shell closed it: the number
// was given to /dev/null at the start, and a run would only lose its work. A
// name for it is what it was before: a descriptor that is not open.
std::unique_ptr<OutputRoute> OpenOutputGatheredForStandardOutput(const OutputTarget& target) {
  if (StandardDescriptorWasClosed(1)) {
    if (!IsStandardOutputName(target.name.c_str())) FailToOpen(target.name, EBADF);
    FatalError("refusing to write to standard output: it is closed");
  }
  return OpenGatheredOutput(target, stdout, false);
}

void SetGatheredCopyObserver(GatheredCopyObserver observer) { gathered_copy_observer = observer; }
