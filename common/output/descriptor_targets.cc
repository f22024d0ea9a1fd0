/*
 * Checks on output names that lead to open descriptors, built on the flags an OutputName carries.
 * Two functions only answer a question, while RefuseStandardErrorTarget ends the run through
 * FatalError.
 */
#include "common/output/descriptor_targets.h"

#include "common/fatal_error.h"
#include "common/native_path.h"
#include "common/output/atomic_output_platform.h"
#include "common/standard_output.h"

namespace platform = output_platform;

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

bool StandardStreamsShareAFile() {
  // A standard descriptor closed at start now holds /dev/null, so without these two tests a pair
  // of closed ones could pass for one shared file.
  return !StandardDescriptorWasClosed(kStandardOutput) && !StandardDescriptorWasClosed(kStandardError) &&
         platform::ReachesStandardStream(kStandardError, kStandardOutput);
}

}  // namespace

// An option's word is no name; "-" is one.
bool AnyWordNamesStandardOutput(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (IsStandardOutputName(word.c_str())) return true;
    // With position 0, rfind tests only the prefix: "-o" is skipped, while "/dev/stdout" is looked
    // up.
    if (word.rfind('-', 0) != 0 && LookAtOutputName(word).standard_output) return true;
  }
  return false;
}

// A standard descriptor closed at start is not refused here: its name
// cannot be opened, which the open says.
void RefuseStandardErrorTarget(const OutputName& name) {
  const std::string& given = name.given;
  if (given.empty() || IsStandardOutputName(given.c_str()) || StandardDescriptorWasClosed(kStandardError)) return;
  // Tested before standard_error, so a name reaching both streams gets the message that explains
  // the sharing.
  if (name.standard_output && StandardStreamsShareAFile()) {
    FatalError("refusing to write to %s: it is standard output, which is also standard error, so the messages "
               "would land in the output",
               given.c_str());
  }
  if (name.standard_error) {
    FatalError("refusing to write to %s: it is standard error, which is kept for messages", given.c_str());
  }
}

bool WritesThroughADescriptorOnTheInput(const OutputName& name, const std::string& input) {
  if (name.standard_output) return IsStandardOutputFile(input.c_str());
  // An ordinary path to the input file gives false here, since it stands for no descriptor.
  return name.StandsForADescriptor() && AreSameFile(input.c_str(), name.given.c_str());
}
