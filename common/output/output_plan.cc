#include "common/output/output_plan.h"

#include <cerrno>

#include "common/output/atomic_output_platform.h"

namespace platform = output_platform;

namespace {

OutputPlan Unopenable(OutputPlan plan, int error) {
  plan.open_error = error;
  return plan;
}

}  // namespace

// A level can reach a target that is written through only whole, as its
// directory comes last; the open gathers it when the target cannot seek.
OutputPlan PlanOutput(const OutputName& name) {
  OutputPlan plan;
  if (name.standard_output) {
    plan.strategy = OutputStrategy::kGathered;
    plan.descriptor_behind = 1;
    return plan;
  }
  if (name.given.empty()) return Unopenable(plan, ENOENT);
  plan.descriptor_behind = name.named.own;
  if (name.named.StandsForOne()) {
    plan.strategy = OutputStrategy::kDescriptor;
    return plan;
  }
  if (name.chain_error != 0) return Unopenable(plan, name.chain_error);
  plan.final_path = name.final_path;
  plan.descriptor_behind = name.final_named.own;
  if (name.final_named.StandsForOne()) {
    plan.strategy = OutputStrategy::kDescriptor;
    return plan;
  }
  int reason = platform::ExamineTarget(plan.final_path, &plan.facts);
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
