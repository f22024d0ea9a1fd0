#include "common/output/atomic_output.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/output/atomic_output_platform.h"
#include "common/fatal_error.h"
#include "common/output/interrupt_cleanup.h"
#include "common/native_path.h"
#include "common/standard_output.h"

namespace fs = std::filesystem;
namespace platform = output_platform;

namespace {

constexpr int kNameAttempts = 100;

// Every output that exists, and those begun through the stream interface,
// which the registry owns. The one fatal cleanup slot is taken while any
// output is alive.
struct OutputRegistry {
  std::vector<OutputFile*> live;
  std::vector<std::unique_ptr<OutputFile>> owned;
};
OutputRegistry registry;
InPlaceCopyObserver in_place_copy_observer = nullptr;

void DiscardLiveOutputs() {
  for (OutputFile* output : registry.live) output->Discard();
  registry.owned.clear();
}

void Register(OutputFile* output) {
  registry.live.push_back(output);
  SetFatalCleanup(DiscardLiveOutputs);
}

void Unregister(OutputFile* output) {
  std::erase(registry.live, output);
  if (registry.live.empty()) SetFatalCleanup(nullptr);
}

OutputFile* LiveOutputOf(std::FILE* stream) {
  if (stream == nullptr) return nullptr;
  for (OutputFile* output : registry.live) {
    if (output->stream() == stream) return output;
  }
  return nullptr;
}

// Fixed length whatever the target's name, so that every name the file
// system accepts can be replaced; random, so that a second run or another
// user's file is met only by chance, and then the exclusive create turns it
// away.
std::string TemporaryName() {
  static std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(),
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".partial-";
  for (int i = 0; i < 8; ++i) name += kAlphabet[generator() % 36];
  return name;
}

[[noreturn]] void FailToOpen(const std::string& path, int error) {
  FatalError("Error opening %s: %s", path.c_str(), std::strerror(error));
}

// How the output reaches the file its name leads to. A name that stands
// for a descriptor, or a file that is not a regular one, is written through;
// a level can reach such a target only whole, as its directory comes last.
struct OutputPlan {
  OutputStrategy strategy = OutputStrategy::kRename;
  std::string final_path;
  platform::TargetFacts facts;
  int descriptor_behind = -1;
};

OutputPlan PlanOutput(const std::string& path) {
  OutputPlan plan;
  if (IsStandardOutputName(path.c_str())) {
    plan.strategy = OutputStrategy::kGathered;
    plan.descriptor_behind = 1;
    return plan;
  }
  if (path.empty()) FailToOpen(path, ENOENT);
  plan.descriptor_behind = platform::DescriptorBehindName(path.c_str());
  if (plan.descriptor_behind >= 0 || platform::NamesAnotherProcessDescriptor(path.c_str())) {
    plan.strategy = OutputStrategy::kDescriptor;
    return plan;
  }
  int reason = platform::ResolveLinkChain(path, &plan.final_path);
  if (reason != 0) FailToOpen(path, reason);
  plan.descriptor_behind = platform::DescriptorBehindName(plan.final_path.c_str());
  if (plan.descriptor_behind >= 0 || platform::NamesAnotherProcessDescriptor(plan.final_path.c_str())) {
    plan.strategy = OutputStrategy::kDescriptor;
    return plan;
  }
  reason = platform::ExamineTarget(plan.final_path, &plan.facts);
  if (reason != 0) FailToOpen(path, reason);
  if (!plan.facts.regular) {
    plan.strategy = OutputStrategy::kDescriptor;
  } else if (plan.facts.several_names) {
    // Renaming over one name of several would leave the others with the old content.
    plan.strategy = OutputStrategy::kCopyInPlace;
  }
  return plan;
}

void RefuseUnreplaceable(const std::string& path, const OutputPlan& plan) {
  if (plan.strategy != OutputStrategy::kRename || !plan.facts.exists) return;
  std::string refusal = platform::ReplacementRefusal(plan.final_path);
  if (!refusal.empty()) FatalError("Error opening %s: cannot replace it: %s", path.c_str(), refusal.c_str());
}

}  // namespace

OutputFile::OutputFile(const char* path, const char* mode) : target_(path) {
  binary_ = std::strchr(mode, 'b') != nullptr;
  Register(this);
  Open(mode);
}

OutputFile::~OutputFile() {
  if (!finished_) Discard();
  Unregister(this);
}

void OutputFile::Open(const char* mode) {
  IgnoreFileSizeSignal();
  OutputPlan plan = PlanOutput(target_);
  RefuseUnreplaceable(target_, plan);
  strategy_ = plan.strategy;
  final_path_ = plan.final_path;
  mode_bits_ = plan.facts.mode;
  keep_owner_ = plan.facts.keep_owner;
  owner_ = plan.facts.owner;
  group_ = plan.facts.group;

  if (strategy_ == OutputStrategy::kDescriptor) {
    // A standard descriptor closed at start holds /dev/null now, which is not
    // what the name asked for.
    if (StandardDescriptorWasClosed(plan.descriptor_behind)) FailToOpen(target_, EBADF);
    std::FILE* opened = plan.descriptor_behind >= 0 ? platform::OpenDescriptorStream(plan.descriptor_behind, binary_)
                                                     : OpenNativeFile(target_.c_str(), mode);
    if (opened == nullptr) FailToOpen(target_, errno);
    if (!binary_ || platform::IsSeekable(opened)) {
      stream_ = opened;
      return;
    }
    strategy_ = OutputStrategy::kGathered;
    destination_ = opened;
    owns_destination_ = true;
  }
  if (strategy_ == OutputStrategy::kGathered) {
    if (destination_ == nullptr) {
      // Nothing could reach standard output: a number the shell closed was
      // given to /dev/null at the start, and a run would only lose its work.
      if (StandardDescriptorWasClosed(1)) FatalError("refusing to write to standard output: it is closed");
      destination_ = stdout;
    }
    std::string folder;
    stream_ = platform::OpenScratch(&folder);
    if (stream_ == nullptr) {
      FatalError("Error opening %s: cannot create a scratch file in %s: %s", target_.c_str(), folder.c_str(),
                 std::strerror(errno));
    }
    scratch_folder_ = folder;
    return;
  }

  bool text = !binary_;
  if (strategy_ == OutputStrategy::kCopyInPlace) {
    target_descriptor_ = platform::OpenTargetForCopy(final_path_);
    if (target_descriptor_ < 0) FailToOpen(target_, errno);
  }
  // Created with the signals held, so that no file exists before its cleanup is armed.
  int reason = 0;
  int descriptor = -1;
  for (int attempt = 0; attempt < kNameAttempts && descriptor < 0; ++attempt) {
    std::string temporary = Utf8FromPath(PathFromUtf8(final_path_).parent_path() / TemporaryName());
    InterruptsHeld held;
    interrupt_slot_ = ArmInterruptCleanup(temporary.c_str());
    if (interrupt_slot_ < 0) FailToOpen(target_, ENAMETOOLONG);
    descriptor = platform::CreateExclusive(temporary, text);
    reason = errno;
    if (descriptor >= 0) {
      temporary_path_ = temporary;
    } else {
      DisarmInterruptCleanup(interrupt_slot_);
      interrupt_slot_ = -1;
      if (reason != EEXIST) break;
    }
  }
  if (descriptor < 0) {
    // Where the target does not exist, this is what an ordinary open would say.
    if (plan.facts.exists || reason == EEXIST) {
      FatalError("Error opening %s: cannot create a temporary file beside it: %s", target_.c_str(),
                 std::strerror(reason));
    }
    FailToOpen(target_, reason);
  }
  stream_ = fdopen(descriptor, text ? "w" : "wb");
  if (stream_ == nullptr) {
    reason = errno;
    platform::CloseDescriptor(descriptor);
    FailToOpen(target_, reason);
  }
}

void OutputFile::StartWriteback() {
  if (stream_ == nullptr || (strategy_ != OutputStrategy::kRename && strategy_ != OutputStrategy::kCopyInPlace)) {
    return;
  }
  platform::StartWriteback(fileno(stream_));
}

void OutputFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (owns_destination_ && destination_ != nullptr) std::fclose(destination_);
  destination_ = nullptr;
  if (target_descriptor_ >= 0) platform::CloseDescriptor(target_descriptor_);
  target_descriptor_ = -1;
  if (!temporary_path_.empty() && !keep_temporary_) {
    InterruptsHeld held;
    RemoveNativeFile(temporary_path_.c_str());
    DisarmInterruptCleanup(interrupt_slot_);
    interrupt_slot_ = -1;
  }
  temporary_path_.clear();
  finished_ = true;
}

void OutputFile::FailWrite() {
  if (strategy_ == OutputStrategy::kGathered) {
    FatalError("Error writing %s: the scratch file in %s could not be written", target_.c_str(),
               scratch_folder_.c_str());
  }
  FatalError("File write failure");
}

void OutputFile::Finish() {
  if (finished_ || stream_ == nullptr) FatalError("File write failure");
  switch (strategy_) {
    case OutputStrategy::kRename:
      FinishRenamed();
      break;
    case OutputStrategy::kCopyInPlace:
      FinishCopiedInPlace();
      break;
    case OutputStrategy::kDescriptor:
      FinishDescriptor();
      break;
    case OutputStrategy::kGathered:
      FinishGathered();
      break;
  }
  finished_ = true;
}

void OutputFile::FinishDescriptor() {
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_);
  std::FILE* stream = stream_;
  stream_ = nullptr;
  bool closed = std::fclose(stream) == 0;
  if (!written || !closed) FatalError("File write failure");
}

void OutputFile::FinishRenamed() {
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && platform::SyncToDisk(fileno(stream_)) == 0;
  if (written) {
    platform::TargetFacts facts;
    facts.mode = mode_bits_;
    facts.keep_owner = keep_owner_;
    facts.owner = owner_;
    facts.group = group_;
    platform::ApplyFinalMode(fileno(stream_), facts);
  }
  std::FILE* stream = stream_;
  stream_ = nullptr;
  bool closed = std::fclose(stream) == 0;
  if (!written || !closed) FatalError("File write failure");
  bool replaced;
  {
    InterruptsHeld held;
    replaced = platform::ReplaceTarget(temporary_path_, final_path_);
    if (replaced) {
      temporary_path_.clear();
      DisarmInterruptCleanup(interrupt_slot_);
      interrupt_slot_ = -1;
    }
  }
  if (!replaced) FatalError("File write failure");
}

// The complete content is on disk beside the target, and the room for it is
// taken, before a byte of the target changes. The copy then runs with the
// signals held, so it is not cut short; should it fail all the same, or the
// process be killed, the complete copy is kept and the message names it.
void OutputFile::FinishCopiedInPlace() {
  bool written = std::fflush(stream_) == 0 && !std::ferror(stream_) && platform::SyncToDisk(fileno(stream_)) == 0;
  if (!written) FatalError("File write failure");
  long long length = platform::DescriptorLength(fileno(stream_));
  if (length < 0 || platform::ReserveLength(target_descriptor_, length) != 0) FatalError("File write failure");
  InterruptsHeld held;
  int reason = platform::CopyOver(fileno(stream_), target_descriptor_, length, in_place_copy_observer, temporary_path_);
  int target = target_descriptor_;
  target_descriptor_ = -1;
  if (!platform::CloseDescriptorChecked(target) && reason == 0) reason = errno;
  if (reason != 0) {
    keep_temporary_ = true;
    DisarmInterruptCleanup(interrupt_slot_);
    interrupt_slot_ = -1;
    FatalError("Error writing %s: %s; the complete output is kept in %s", target_.c_str(), std::strerror(reason),
               temporary_path_.c_str());
  }
  std::FILE* stream = stream_;
  stream_ = nullptr;
  std::fclose(stream);
  RemoveNativeFile(temporary_path_.c_str());
  temporary_path_.clear();
  DisarmInterruptCleanup(interrupt_slot_);
  interrupt_slot_ = -1;
}

// Nothing reaches the destination unless the whole output was made.
void OutputFile::FinishGathered() {
  if (std::fflush(stream_) != 0 || std::ferror(stream_) || std::fseek(stream_, 0, SEEK_SET) != 0) FailWrite();
  if (destination_ == stdout) {
    std::fflush(stdout);
    platform::PrepareStandardOutput(binary_);
  }
  static char block[1 << 16];
  bool copied = true;
  size_t count;
  while (copied && (count = std::fread(block, 1, sizeof block, stream_)) > 0) {
    copied = std::fwrite(block, 1, count, destination_) == count;
  }
  copied = copied && !std::ferror(stream_);
  if (std::ferror(stream_)) FailWrite();
  copied = std::fflush(destination_) == 0 && !std::ferror(destination_) && copied;
  std::fclose(stream_);
  stream_ = nullptr;
  if (owns_destination_) {
    copied = std::fclose(destination_) == 0 && copied;
    owns_destination_ = false;
  }
  destination_ = nullptr;
  if (!copied) FatalError("File write failure");
}

std::FILE* BeginOutput(const char* path, const char* mode) {
  registry.owned.push_back(std::make_unique<OutputFile>(path, mode));
  return registry.owned.back()->stream();
}

void StartOutputWriteback(std::FILE* stream) {
  if (OutputFile* output = LiveOutputOf(stream)) output->StartWriteback();
}

void FinishOutput(std::FILE* stream) {
  OutputFile* output = LiveOutputOf(stream);
  if (output == nullptr) FatalError("File write failure");
  output->Finish();
  std::erase_if(registry.owned, [output](const std::unique_ptr<OutputFile>& owned) { return owned.get() == output; });
}

[[noreturn]] void FailOutputWrite(std::FILE* stream) {
  if (OutputFile* output = LiveOutputOf(stream)) output->FailWrite();
  FatalError("File write failure");
}

void RefuseUnreplaceableOutput(const char* path) {
  if (IsStandardOutputName(path) || path[0] == '\0' || platform::DescriptorBehindName(path) >= 0) return;
  OutputPlan plan;
  if (platform::ResolveLinkChain(path, &plan.final_path) != 0) return;
  if (platform::ExamineTarget(plan.final_path, &plan.facts) != 0 || !plan.facts.regular) return;
  if (plan.facts.several_names) return;
  RefuseUnreplaceable(path, plan);
}

void SetInPlaceCopyObserver(InPlaceCopyObserver observer) { in_place_copy_observer = observer; }
