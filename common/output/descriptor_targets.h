// Output names that lead to a descriptor the process already holds rather
// than to a file of their own: standard output, which takes the output as
// "-" does, standard error, which is kept for messages, and descriptors open
// on the input. Each is decided before anything is written, from one look
// at the name (output_name.h).
#pragma once

#include <string>
#include <vector>

#include "common/output/output_name.h"

// Whether a command line that cannot be run names standard output among its
// words ("-" or a name that reaches it, as above), so that its usage text
// goes to standard error and standard output stays the output's alone.
bool AnyWordNamesStandardOutput(const std::vector<std::string>& words);

// Ends the run, before anything else is written, when the output named
// (other than "-") would share a file with the messages: a name that reaches
// standard error's file, or standard output's while standard error is the
// same file (a terminal, "> f 2>&1"). The refusal then goes to standard
// error alone.
void RefuseStandardErrorTarget(const OutputName& name);

// True when the output named would be written through a descriptor open on
// the input file: standard output sent to it, or a name for a descriptor of
// this or another process (/dev/fd/N, /proc/PID/fd/N) whose file it is.
bool WritesThroughADescriptorOnTheInput(const OutputName& name, const std::string& input);
