#include "common/output/output_name.h"

#include "common/output/atomic_output_platform.h"
#include "common/standard_output.h"

namespace platform = output_platform;

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// A standard descriptor closed at start holds the null device now, which
// no name but its own number reaches.
bool Reaches(const OutputName& name, int stream) {
  int descriptor = name.descriptor();
  if (descriptor == stream) return true;
  if (StandardDescriptorWasClosed(stream)) return false;
  return descriptor >= 0 ? platform::ReachesStandardStream(descriptor, stream)
                         : platform::PathReachesStandardStream(name.given, stream);
}

}  // namespace

// "-" is standard output whatever a file of that name would be, and the
// empty name leads nowhere.
OutputName LookAtOutputName(const std::string& given) {
  OutputName name;
  name.given = given;
  if (IsStandardOutputName(given.c_str())) {
    name.standard_output = true;
    return name;
  }
  if (given.empty()) return name;
  name.named = platform::DescriptorNameOf(given.c_str());
  if (name.named.StandsForOne()) {
    name.final_path = given;
    name.final_named = name.named;
  } else {
    name.chain_error = platform::ResolveLinkChain(given, &name.final_path, &name.final_named);
    if (name.chain_error != 0) name.final_path.clear();
  }
  name.standard_output = Reaches(name, kStandardOutput);
  name.standard_error = Reaches(name, kStandardError);
  return name;
}
