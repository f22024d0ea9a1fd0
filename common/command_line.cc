#include "common/command_line.h"

#include <algorithm>
#include <cstring>

namespace {

bool Matches(const char* name, const std::string& word) { return name != nullptr && word == name; }

const OptionSpec* FindOption(std::span<const OptionSpec> table, const std::string& name) {
  for (const OptionSpec& option : table) {
    if (Matches(option.short_name, name) || Matches(option.long_name, name)) return &option;
  }
  return nullptr;
}

bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// Reads the option that starts at words[next], with its value if it takes
// one, and moves next past what it read; false with error set otherwise.
bool ReadOption(std::span<const OptionSpec> table, const std::vector<std::string>& words, size_t& next,
                CommandLine& result) {
  const std::string& word = words[next++];
  size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
  std::string name = word.substr(0, equals);
  const OptionSpec* option = FindOption(table, name);
  if (option == nullptr) {
    result.error = "unknown option " + word;
    return false;
  }
  GivenOption given{option, ""};
  if (option->value_name == nullptr) {
    if (equals != std::string::npos) {
      result.error = "option " + name + " takes no value";
      return false;
    }
  } else if (equals != std::string::npos) {
    given.value = word.substr(equals + 1);
  } else if (next < words.size()) {
    given.value = words[next++];
  } else {
    result.error = "option " + name + " needs a value (" + option->value_name + ")";
    return false;
  }
  result.options.push_back(given);
  return true;
}

std::string NamesOf(const OptionSpec& option) {
  std::string names;
  if (option.short_name != nullptr) names.append(option.short_name).append(", ");
  names.append(option.long_name);
  if (option.value_name != nullptr) names.append(" ").append(option.value_name);
  return names;
}

}  // namespace

bool CommandLine::Has(const char* long_name) const { return Value(long_name) != nullptr; }

const std::string* CommandLine::Value(const char* long_name) const {
  for (auto given = options.rbegin(); given != options.rend(); ++given) {
    if (std::strcmp(given->option->long_name, long_name) == 0) return &given->value;
  }
  return nullptr;
}

CommandLine ParseCommandLine(std::span<const OptionSpec> table, const std::vector<std::string>& words) {
  CommandLine result;
  size_t next = 0;
  while (next < words.size() && IsOptionWord(words[next])) {
    if (words[next] == "--") {
      ++next;
      break;
    }
    if (!ReadOption(table, words, next, result)) return result;
  }
  result.names.assign(words.begin() + static_cast<std::ptrdiff_t>(next), words.end());
  return result;
}

std::string OptionHelp(std::span<const OptionSpec> table) {
  size_t width = 0;
  for (const OptionSpec& option : table) width = std::max(width, NamesOf(option).size());
  std::string help;
  for (const OptionSpec& option : table) {
    std::string names = NamesOf(option);
    help.append("  ").append(names).append(width - names.size() + 2, ' ').append(option.description).append("\n");
  }
  return help;
}
