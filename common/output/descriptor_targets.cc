#include "common/output/descriptor_targets.h"

#include "common/fatal_error.h"
#include "common/native_path.h"
#include "common/output/atomic_output_platform.h"
#include "common/standard_output.h"

namespace platform = output_platform;

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// The descriptor of this process that name stands for, with the links on the
// way followed as the output's open follows them; -1 for any other name.
int DescriptorNamedBy(const std::string& name) {
  int descriptor = platform::DescriptorBehindName(name.c_str());
  if (descriptor >= 0) return descriptor;
  std::string final_path;
  if (platform::ResolveLinkChain(name, &final_path) != 0) return -1;
  return platform::DescriptorBehindName(final_path.c_str());
}

// A standard descriptor closed at start holds the null device now, which
// no name but its own number reaches.
bool Reaches(const std::string& name, int stream) {
  int descriptor = DescriptorNamedBy(name);
  if (descriptor == stream) return true;
  if (StandardDescriptorWasClosed(stream)) return false;
  return descriptor >= 0 ? platform::ReachesStandardStream(descriptor, stream)
                         : platform::PathReachesStandardStream(name, stream);
}

bool StandardStreamsShareAFile() {
  return !StandardDescriptorWasClosed(kStandardOutput) && !StandardDescriptorWasClosed(kStandardError) &&
         platform::ReachesStandardStream(kStandardError, kStandardOutput);
}

bool StandsForADescriptor(const std::string& name) {
  if (DescriptorNamedBy(name) >= 0 || platform::NamesAnotherProcessDescriptor(name.c_str())) return true;
  std::string final_path;
  return platform::ResolveLinkChain(name, &final_path) == 0 &&
         platform::NamesAnotherProcessDescriptor(final_path.c_str());
}

}  // namespace

bool IsStandardOutputTarget(const std::string& name) {
  return IsStandardOutputName(name.c_str()) || (!name.empty() && Reaches(name, kStandardOutput));
}

// An option's word is no name; "-" is one.
bool AnyWordNamesStandardOutput(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (IsStandardOutputName(word.c_str()) || (word.rfind('-', 0) != 0 && IsStandardOutputTarget(word))) return true;
  }
  return false;
}

// A standard descriptor closed at start is not refused here: its name
// cannot be opened, which the open says.
void RefuseStandardErrorTarget(const std::string& name) {
  if (name.empty() || IsStandardOutputName(name.c_str()) || StandardDescriptorWasClosed(kStandardError)) return;
  if (IsStandardOutputTarget(name) && StandardStreamsShareAFile()) {
    FatalError("refusing to write to %s: it is standard output, which is also standard error, so the messages "
               "would land in the output",
               name.c_str());
  }
  if (Reaches(name, kStandardError)) {
    FatalError("refusing to write to %s: it is standard error, which is kept for messages", name.c_str());
  }
}

bool WritesThroughADescriptorOnTheInput(const std::string& name, const std::string& input) {
  if (IsStandardOutputTarget(name)) return IsStandardOutputFile(input.c_str());
  return StandsForADescriptor(name) && AreSameFile(input.c_str(), name.c_str());
}
