// Output files that replace their target only when complete: the content goes
// to a new file beside the file the target name leads to, is flushed to disk,
// and only then takes that file's place. A run that stops before that leaves
// the target as it was and no trace.
#pragma once

#include <cstdio>
#include <string>

// How the bytes reach the target, chosen once when the output is opened.
enum class OutputStrategy {
  kRename,       // a new file beside the final file, renamed over it
  kCopyInPlace,  // a new file beside the target, then written over the target's own bytes
  kDescriptor,   // written as made through an ordinary open or a descriptor: a device, a log
  kGathered,     // collected in a scratch file, then copied out: "-" and outputs that cannot seek
};

// One output being made. It adds itself to a registry of live outputs for as
// long as it exists, so that a fatal stop anywhere discards every unfinished
// one; destroying an unfinished output discards it too.
class OutputFile {
 public:
  // Opens the output named by path ("-" is standard output) in mode ("wb" for
  // binary, "wt" for text). A failure is "Error opening %s: %s" with path as
  // given, or a refusal that names the target and the reason.
  OutputFile(const char* path, const char* mode);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() const { return stream_; }
  OutputStrategy strategy() const { return strategy_; }
  const std::string& target() const { return target_; }

  // Starts the disk writes of what the stream has handed to the system so
  // far, without waiting for them, so that the sync at the end has little
  // left to wait for. Nothing is promised until Finish, which still syncs all
  // of it. Does nothing where the output is not synced or the system has no
  // such call.
  void StartWriteback();

  // Flushes, checks, syncs and closes the stream, then puts the content in
  // place. A failure ends the run; its message is "File write failure" unless
  // it has more to say (where a complete copy was kept, say).
  void Finish();

  // Closes the stream and removes what only this output made; the target
  // stays as it was. A temporary file named in a message is kept.
  void Discard();

  // Ends the run for a write to the stream that failed: "File write
  // failure", or what could not be written where that says more.
  [[noreturn]] void FailWrite();

 private:
  void Open(const char* mode);
  void FinishRenamed();
  void FinishCopiedInPlace();
  void FinishDescriptor();
  void FinishGathered();

  std::string target_;  // as given
  std::string final_path_;  // the file the name leads to, every link resolved
  OutputStrategy strategy_ = OutputStrategy::kRename;
  std::FILE* stream_ = nullptr;
  std::string temporary_path_;  // the file beside the final one, while it exists
  bool keep_temporary_ = false;
  int interrupt_slot_ = -1;  // the signal cleanup armed for the temporary file
  int target_descriptor_ = -1;  // copy in place: the target, opened at the start
  std::FILE* destination_ = nullptr;  // gathered: where the content goes at the end
  std::string scratch_folder_;  // gathered: where the scratch file is
  bool owns_destination_ = false;
  bool binary_ = true;
  bool finished_ = false;
  int mode_bits_ = 0;  // the final permission bits of a renamed file
  bool keep_owner_ = false;
  long long owner_ = -1;
  long long group_ = -1;
};

// The stream interface the writers use: the output behind each stream is an
// OutputFile owned by the registry until FinishOutput or a fatal stop.
std::FILE* BeginOutput(const char* path, const char* mode);
void StartOutputWriteback(std::FILE* stream);
// Finishes the output that stream belongs to; a stream that is not a live
// output is "File write failure".
void FinishOutput(std::FILE* stream);
// What a failed write to stream ends with (see OutputFile::FailWrite); a
// stream that is no live output is "File write failure".
[[noreturn]] void FailOutputWrite(std::FILE* stream);

// Refuses, before any work, a target whose final replacement is known to be
// refused (another user's file in a sticky folder, an append-only or immutable
// file), naming the target and the reason. Anything else is left to the open.
void RefuseUnreplaceableOutput(const char* path);

// Test builds only: called once a first block of an in-place copy has been
// written over the target and synced, with the temporary file's name, so a
// test can stop the process at the one point where the target is neither old
// nor new. The shipped programs never set it.
using InPlaceCopyObserver = void (*)(const char* temporary_path);
void SetInPlaceCopyObserver(InPlaceCopyObserver observer);
