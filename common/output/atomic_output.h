// Output files that replace their target only when complete: the content goes
// to a new file beside the file the target name leads to, is flushed to disk,
// and only then takes that file's place. A run that stops before that leaves
// the target as it was and no trace.
#pragma once

#include <memory>
#include <string>

#include "common/output/output_name.h"
#include "common/output/output_plan.h"
#include "common/output/output_sink.h"

class OutputRoute;

// One output of a run, which the run holds from its start to its end: planned
// when it is made, opened once there is something to write, then finished.
// Destroying it unfinished discards it, and so does a fatal stop while it
// exists, before the stop's message is flushed, so that whatever it still
// buffers for a descriptor it shares with the messages arrives first.
class OutputFile {
 public:
  // Plans the output named by path ("-" is standard output) in mode ("wb" for
  // binary, "wt" for text). A name for standard error's file is refused (see
  // RefuseStandardErrorTarget), and so is a target whose replacement is known
  // to be refused (another user's file in a sticky folder, an append-only or
  // immutable file): "Error opening %s: cannot replace it: %s", with path as
  // given. Anything else that keeps the target from opening is reported by
  // Open. A FIFO is opened here, which waits for a reader; one that cannot be
  // opened ends the run here with "Error opening %s: %s".
  OutputFile(const char* path, const char* mode);
  // The same from a look at the name that the run has made already.
  OutputFile(const OutputName& name, const char* mode);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Looks at the target again, since it may have changed while the run made
  // its content (a link pointed elsewhere, a second name added, a pipe put in
  // the file's place), and opens it as it is now. A failure is "Error opening
  // %s: %s" with path as given, or a refusal that names the target and the
  // reason. The sink lives as long as the output.
  OutputSink& Open();

  // The strategy planned, and once open the one the output took (a level
  // for a descriptor that cannot seek is gathered).
  OutputStrategy strategy() const;
  const std::string& target() const { return target_; }

  // Starts the disk writes of what the stream has handed to the system so
  // far, without waiting for them, so that the sync at the end has little
  // left to wait for. Nothing is promised until Finish, which still syncs all
  // of it. Does nothing where the output is not synced or the system has no
  // such call.
  void StartWriteback();

  // Flushes, checks, syncs and closes the stream, then puts the content in
  // place. A failure ends the run; its message is "File write failure" unless
  // it has more to say (where a complete copy was kept, say). An output that
  // is not open is "File write failure" too.
  void Finish();

  // Closes the stream and removes what only this output made; the target
  // stays as it was. A temporary file named in a message is kept.
  void Discard();

  // Ends the run for a write to the stream that failed: "File write
  // failure", or what could not be written where that says more.
  [[noreturn]] void FailWrite();

 private:
  std::string target_;  // as given
  std::string mode_;
  bool binary_ = true;
  OutputPlan plan_;
  std::unique_ptr<OutputRoute> route_;
  OutputSink sink_{nullptr};
  int fifo_ = -1;  // a FIFO target opened at the plan, until the route takes it
  bool finished_ = false;
};

// Test builds only: called once a first block of an in-place copy has been
// written over the target and synced, with the temporary file's name, so a
// test can stop the process at the one point where the target is neither old
// nor new. The shipped programs never set it.
using InPlaceCopyObserver = void (*)(const char* temporary_path);
void SetInPlaceCopyObserver(InPlaceCopyObserver observer);

// Test builds only, as above: called once the first block of a gathered
// output has reached its destination, with the output's name, so a test can
// interrupt the copy out at a point where it is certain to be under way.
using GatheredCopyObserver = void (*)(const char* name);
void SetGatheredCopyObserver(GatheredCopyObserver observer);
