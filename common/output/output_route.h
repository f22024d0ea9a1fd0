// The ways an output's bytes reach its target, one class per strategy, each
// in a file of its own: the output opens the one its plan names and leaves
// the rest to it. A route that is destroyed unfinished discards itself, so a
// stop on the way out of its open leaves nothing behind.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "common/output/output_plan.h"

class OutputRoute {
 public:
  OutputRoute() = default;
  virtual ~OutputRoute() = default;
  OutputRoute(const OutputRoute&) = delete;
  OutputRoute& operator=(const OutputRoute&) = delete;

  virtual OutputStrategy strategy() const = 0;
  // The stream the writers write to; null once finished or discarded.
  std::FILE* stream() const { return stream_; }

  // See OutputFile for each; the default writeback does nothing.
  virtual void StartWriteback() {}
  virtual void Finish() = 0;
  virtual void Discard() = 0;
  [[noreturn]] virtual void FailWrite();

 protected:
  std::FILE* stream_ = nullptr;
};

// What every route is opened with.
struct OutputTarget {
  const std::string& name;  // as given, for the messages
  const std::string& mode;  // "wb" or "wt"
  bool binary;
  const OutputPlan& plan;
  // A descriptor opened for the target when it was planned (a FIFO, which
  // waits for its reader then), which the route takes over; or -1.
  int opened_at_plan = -1;
};

// Each opens its route or ends the run naming the target.
std::unique_ptr<OutputRoute> OpenRenamedOutput(const OutputTarget& target);
std::unique_ptr<OutputRoute> OpenOutputCopiedInPlace(const OutputTarget& target);
std::unique_ptr<OutputRoute> OpenOutputThroughDescriptor(const OutputTarget& target);
std::unique_ptr<OutputRoute> OpenOutputGatheredForStandardOutput(const OutputTarget& target);
// Gathered for destination, a stream of its own (closed with the route)
// when owned.
std::unique_ptr<OutputRoute> OpenGatheredOutput(const OutputTarget& target, std::FILE* destination, bool owned);

// "Error opening NAME: REASON", with the name as given.
[[noreturn]] void FailToOpen(const std::string& name, int error);
