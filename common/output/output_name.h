// What an output's name leads to, looked at once for every question that the
// refusals and the plan of one pass ask of it: the descriptor it stands for,
// the name at the end of its links, and whether it reaches the file of
// standard output or of standard error. Each question asked apart looked at
// every part of the name again, several times a run. A run looks as it
// starts and again as it opens its output, since the target may have changed
// in between.
#pragma once

#include <string>

// What a name says of descriptors: the descriptor of this process it stands
// for (/dev/stdout, /dev/fd/N and the like), or -1; and whether it lies in a
// process's descriptor folder (/proc/PID/fd), whose names are written
// through as they are.
struct DescriptorName {
  int own = -1;
  bool in_descriptor_folder = false;
  bool StandsForOne() const { return own >= 0 || in_descriptor_folder; }
};

struct OutputName {
  std::string given;  // as given, for the messages
  DescriptorName named;  // what the name itself says
  // The error number that following its links met, or 0; then final_path
  // is the name at the end of them and final_named what that says. A name
  // that stands for a descriptor is its own end.
  int chain_error = 0;
  std::string final_path;
  DescriptorName final_named;
  // "-", or a name that reaches standard output's file (/dev/stdout,
  // /dev/fd/1, /proc/self/fd/1, a link to one, another descriptor of the
  // same open file, the terminal's own name when standard output is that
  // terminal): the output goes to standard output whole, and every message
  // to standard error. For a file that seeks, only a name for its open file
  // counts; a plain name of that file is a file of its own.
  bool standard_output = false;
  // A name other than "-" that reaches standard error's file, by the same
  // rule (see RefuseStandardErrorTarget).
  bool standard_error = false;
  // The descriptor of this process the name leads to, or -1.
  int descriptor() const { return chain_error == 0 ? final_named.own : -1; }
  // Whether it leads to a descriptor of this or another process.
  bool StandsForADescriptor() const { return chain_error == 0 && final_named.StandsForOne(); }
};

// Looks at the name once. Never stops the run: what the look met is in it.
OutputName LookAtOutputName(const std::string& given);
