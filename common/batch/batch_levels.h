// The levels of a batch, from its inputs: an input file is a level, a folder
// stands for the .bsp files in it, and where the program expands patterns
// itself (Windows) a pattern stands for the files it matches. Each level gets
// its output, NAME (its file name without the last suffix) in the output
// folder, or the level itself in place; a command line whose levels would
// share an output, or whose output would replace an input, is refused before
// any work.
#pragma once

#include <string>
#include <vector>

struct BatchRequest {
  std::vector<std::string> inputs;  // as given
  std::string output_folder;        // empty: each level is written over itself
  std::string output_suffix;        // ".map", ".bsp"
  // Ends the refusal of an output that is its own input: how to write over it.
  std::string own_input_hint;
};

struct BatchLevel {
  std::string input;    // as given, or the folder given and the file's name
  std::string output;   // empty when the input stands for no level
  std::string failure;  // why it stands for none: "no file matches it"
  bool output_exists = false;
};

struct BatchPlan {
  std::vector<BatchLevel> levels;  // in the order of the inputs
  std::string usage_error;         // why the command line is refused; empty when it is not
};

BatchPlan PlanBatch(const BatchRequest& request);

// NAME of an input: its file name without the folder and the last suffix.
std::string LevelName(const std::string& input);

// True when pattern (with * and ?) matches name, one character for each ?,
// ignoring case.
bool MatchesWildcard(const std::string& pattern, const std::string& name);
