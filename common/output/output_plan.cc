#include "common/output/output_plan.h"

#include <cerrno>

#include "common/output/atomic_output_platform.h"
#include "common/output/descriptor_targets.h"

namespace platform = output_platform;

namespace {

bool StandsForADescriptor(const std::string& path, int descriptor_behind) {
  return descriptor_behind >= 0 || platform::NamesAnotherProcessDescriptor(path.c_str());
}

OutputPlan Unopenable(OutputPlan plan, int error) {
  plan.open_error = error;
  return plan;
}

}  // namespace

// A level can reach a target that is written through only whole, as its
// directory comes last; the open gathers it when the target cannot seek.
OutputPlan PlanOutput(const std::string& path) {
  OutputPlan plan;
  if (IsStandardOutputTarget(path)) {
    plan.strategy = OutputStrategy::kGathered;
    plan.descriptor_behind = 1;
    return plan;
  }
  if (path.empty()) return Unopenable(plan, ENOENT);
  plan.descriptor_behind = platform::DescriptorBehindName(path.c_str());
  if (StandsForADescriptor(path, plan.descriptor_behind)) {
    plan.strategy = OutputStrategy::kDescriptor;
    return plan;
  }
  int reason = platform::ResolveLinkChain(path, &plan.final_path);
  if (reason != 0) return Unopenable(plan, reason);
  plan.descriptor_behind = platform::DescriptorBehindName(plan.final_path.c_str());
  if (StandsForADescriptor(plan.final_path, plan.descriptor_behind)) {
    plan.strategy = OutputStrategy::kDescriptor;
    return plan;
  }
  reason = platform::ExamineTarget(plan.final_path, &plan.facts);
  if (reason != 0) return Unopenable(plan, reason);
  if (!plan.facts.regular) {
    plan.strategy = OutputStrategy::kDescriptor;
  } else if (plan.facts.several_names) {
    // Renaming over one name of several would leave the others with the old content.
    plan.strategy = OutputStrategy::kCopyInPlace;
  } else if (plan.facts.exists) {
    plan.refusal = platform::ReplacementRefusal(plan.final_path);
  }
  return plan;
}
