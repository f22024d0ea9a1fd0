// Reads a program's command line: options from a table, then the file names.
// Options come first; "--" ends them, and "-" alone is a name. An option that
// takes a value reads it from the next word or after "=" ("--format NAME",
// "--format=NAME"), so a new option is one entry in the program's table.
#pragma once

#include <span>
#include <string>
#include <vector>

struct OptionSpec {
  const char* short_name;   // "-q", or nullptr
  const char* long_name;    // "--quiet"
  const char* value_name;   // "NAME" for an option with a value, nullptr for a flag
  const char* description;  // one line for the help text
};

struct GivenOption {
  const OptionSpec* option;
  std::string value;  // empty for a flag
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> names;    // the words after the options
  std::string error;                 // empty when the command line reads well

  bool Has(const char* long_name) const;
  // The value of the last use of the option, or nullptr when it was not given.
  const std::string* Value(const char* long_name) const;
};

// words are the arguments after the program name.
CommandLine ParseCommandLine(std::span<const OptionSpec> table, const std::vector<std::string>& words);

// One line per option, its names padded to one column, then its description.
std::string OptionHelp(std::span<const OptionSpec> table);
