// Reads a program's command line: options from a table, then the file names.
// Options come first; "--" ends them, and "-" alone is a name. Short flags may
// share one word ("-qh" is "-q -h"). An option that takes a value reads it
// from the next word or after "=" ("--format NAME", "--format=NAME"); a short
// one ends its word, taking the rest of it as the value when there is a rest
// ("-fNAME"), so a new option is one entry in the program's table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

struct OptionSpec {
  const char* short_name;   // "-q": a dash and one character, or nullptr
  const char* long_name;    // "--quiet"
  const char* value_name;   // "NAME" for an option with a value, nullptr for a flag
  // One line for the help text; nullptr for an option that the help leaves
  // out because a program gives it to another run of itself.
  const char* description;
};

// The file names a program runs on: how many, and how a usage error names them.
struct NameSpec {
  size_t count;           // 2
  const char* described;  // "an input and an output name"
  // count is the fewest names: any number from it up is right. Then a name
  // that would read as an option is an option given too late.
  bool or_more = false;
};

struct GivenOption {
  const OptionSpec* option;
  std::string value;  // empty for a flag
};

struct CommandLine {
  std::vector<GivenOption> options;  // in the order given
  std::vector<std::string> names;    // the words after the options
  // Why the options cannot be read; empty when they read well. The names are
  // not read then.
  std::string error;
  // Why the names are not the ones the program runs on; empty when they are.
  // Kept apart from error because --help and --version need no names.
  std::string names_error;

  bool Has(const char* long_name) const;
  // The value of the last use of the option, or nullptr when it was not given.
  const std::string* Value(const char* long_name) const;
};

// words are the arguments after the program name.
CommandLine ParseCommandLine(std::span<const OptionSpec> table, const NameSpec& wanted,
                             const std::vector<std::string>& words);

// The name among names nearest to given when it is at most two edits away (a
// character added, dropped or changed, or two side by side swapped; case
// aside), else "": what a misspelling most likely meant.
std::string NearestName(const std::string& given, const std::vector<std::string>& names);

// One line per option, its names padded to one column, then its description.
std::string OptionHelp(std::span<const OptionSpec> table);

// The one place the help, the version and the usage text are written.
void PrintCommandLineText(std::FILE* stream, const std::string& text);
