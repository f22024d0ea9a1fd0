// How an output's bytes will reach the file its name leads to, decided in
// one place from the name and what the system says of the target. A run
// plans its output when it starts, so that a target that cannot be replaced
// is refused before any work, and the open plans again for what is there
// by then.
#pragma once

#include <string>

#include "common/output/output_name.h"

// How the bytes reach the target.
enum class OutputStrategy {
  kRename,       // a new file beside the final file, renamed over it
  kCopyInPlace,  // a new file beside the target, then written over the target's own bytes
  kDescriptor,   // written as made through an ordinary open or a descriptor: a device, a log
  kGathered,     // collected in a scratch file, then copied out: standard output and outputs that cannot seek
};

// What is known about the file a name leads to before anything is written.
struct TargetFacts {
  bool exists = false;
  bool regular = true;  // false: a device, a pipe, a folder
  bool fifo = false;     // a named pipe, which the output opens as soon as it is planned
  bool several_names = false;
  int mode = 0;  // the permission bits a new file gets, or the existing file's
  bool keep_owner = false;
  long long owner = -1;
  long long group = -1;
};

struct OutputPlan {
  OutputStrategy strategy = OutputStrategy::kRename;
  std::string final_path;  // the file the name leads to, every link resolved
  TargetFacts facts;
  int descriptor_behind = -1;  // the descriptor the name stands for ("-" is 1), or -1
  // The error number an open of the target meets ("Error opening NAME:
  // REASON"), or 0. A plan with one says nothing of the strategy.
  int open_error = 0;
  // Why putting a new file in the target's place would be refused, or "".
  std::string refusal;
};

// Plans the output from a look at its name. Standard output, named "-" or by a name
// that reaches its file (see descriptor_targets.h), is gathered for it; a
// name that stands for another descriptor, or a file that is not a regular
// one, is written through; a file with several names is written in place;
// anything else is replaced by a new file. Never stops the run: what would
// keep the output from opening is in the plan.
OutputPlan PlanOutput(const OutputName& name);
