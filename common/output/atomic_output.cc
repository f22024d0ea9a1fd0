#include "common/output/atomic_output.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/fatal_error.h"
#include "common/output/atomic_output_platform.h"
#include "common/output/descriptor_targets.h"
#include "common/output/interrupts/interrupt_cleanup.h"
#include "common/output/output_route.h"

namespace {

// The outputs that exist. A fatal stop discards each of them between
// printing its message and flushing it, as the one fatal cleanup: what an
// output written through a descriptor still buffers goes out before the
// message does, as it would have had the run gone on. Unwinding alone would
// come after the flush.
std::vector<OutputFile*> existing_outputs;

void DiscardExistingOutputs() {
  for (OutputFile* output : existing_outputs) output->Discard();
}

void Register(OutputFile* output) {
  existing_outputs.push_back(output);
  SetFatalCleanup(DiscardExistingOutputs);
}

void Unregister(OutputFile* output) {
  std::erase(existing_outputs, output);
  if (existing_outputs.empty()) SetFatalCleanup(nullptr);
}

void RefuseUnreplaceable(const std::string& name, const OutputPlan& plan) {
  if (!plan.refusal.empty()) {
    FatalError("Error opening %s: cannot replace it: %s", name.c_str(), plan.refusal.c_str());
  }
}

// One function per strategy (output_route.h).
std::unique_ptr<OutputRoute> OpenRoute(const OutputTarget& target) {
  switch (target.plan.strategy) {
    case OutputStrategy::kRename:
      return OpenRenamedOutput(target);
    case OutputStrategy::kCopyInPlace:
      return OpenOutputCopiedInPlace(target);
    case OutputStrategy::kDescriptor:
      return OpenOutputThroughDescriptor(target);
    case OutputStrategy::kGathered:
      return OpenOutputGatheredForStandardOutput(target);
  }
  FailToOpen(target.name, EINVAL);
}

}  // namespace

void FailToOpen(const std::string& name, int error) {
  FatalError("Error opening %s: %s", name.c_str(), std::strerror(error));
}

void OutputRoute::FailWrite() { FatalError("File write failure"); }

// A FIFO is opened at once, so that the run waits for its reader before any
// work, as a shell's "> fifo" does, and not after all of it.
OutputFile::OutputFile(const char* path, const char* mode) : OutputFile(LookAtOutputName(path), mode) {}

OutputFile::OutputFile(const OutputName& name, const char* mode)
    : target_(name.given), mode_(mode), binary_(std::strchr(mode, 'b') != nullptr), plan_(PlanOutput(name)) {
  RefuseStandardErrorTarget(name);
  RefuseUnreplaceable(target_, plan_);
  Register(this);
  if (plan_.facts.fifo) {
    fifo_ = output_platform::OpenFifoForWriting(plan_.final_path);
    // errno 0: no FIFO there any more, which the open plans for again.
    if (fifo_ < 0 && errno != 0) FailToOpen(target_, errno);
  }
}

OutputFile::~OutputFile() {
  if (!finished_) Discard();
  Unregister(this);
}

// A FIFO opened at the plan is written whatever its name leads to by now:
// its reader waits on it.
OutputSink& OutputFile::Open() {
  IgnoreFileSizeSignal();
  if (fifo_ < 0) {
    OutputName now = LookAtOutputName(target_);
    RefuseStandardErrorTarget(now);
    plan_ = PlanOutput(now);
    if (plan_.open_error != 0) FailToOpen(target_, plan_.open_error);
    RefuseUnreplaceable(target_, plan_);
  }
  int opened_at_plan = std::exchange(fifo_, -1);
  route_ = OpenRoute(OutputTarget{target_, mode_, binary_, plan_, opened_at_plan});
  sink_ = OutputSink(route_->stream(), this);
  return sink_;
}

OutputStrategy OutputFile::strategy() const { return route_ != nullptr ? route_->strategy() : plan_.strategy; }

void OutputFile::StartWriteback() {
  if (route_ != nullptr) route_->StartWriteback();
}

void OutputFile::Finish() {
  if (finished_ || route_ == nullptr || route_->stream() == nullptr) FatalError("File write failure");
  route_->Finish();
  finished_ = true;
}

void OutputFile::Discard() {
  if (route_ != nullptr) route_->Discard();
  if (fifo_ >= 0) output_platform::CloseDescriptor(std::exchange(fifo_, -1));
  finished_ = true;
}

void OutputFile::FailWrite() {
  if (route_ != nullptr) route_->FailWrite();
  FatalError("File write failure");
}
