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

// The edits that turn a into b, a swap of two neighbours counting as one.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// "; did you mean --format?" for a word near one of the table's long names
// that the help lists, else "".
std::string SuggestionFor(std::span<const OptionSpec> table, const std::string& word) {
  std::vector<std::string> names;
  for (const OptionSpec& option : table) {
    if (option.description != nullptr) names.push_back(option.long_name);
  }
  std::string nearest = NearestName(word, names);
  return nearest.empty() ? "" : "; did you mean " + nearest + "?";
}

bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }
bool IsLongOptionWord(const std::string& word) { return word.size() > 2 && word.rfind("--", 0) == 0; }

// Takes the value of option from words[next] and moves next past it; false
// with error set when there is no word left.
bool TakeNextWord(const OptionSpec& option, const std::string& name, const std::vector<std::string>& words,
                  size_t& next, GivenOption& given, CommandLine& result) {
  if (next == words.size()) {
    result.error = "option " + name + " needs a value (" + option.value_name + ")";
    return false;
  }
  given.value = words[next++];
  return true;
}

// Reads the long option that starts at words[next], with its value if it
// takes one, and moves next past what it read; false with error set otherwise.
bool ReadLongOption(std::span<const OptionSpec> table, const std::vector<std::string>& words, size_t& next,
                    CommandLine& result) {
  const std::string& word = words[next++];
  size_t equals = word.find('=');
  std::string name = word.substr(0, equals);
  const OptionSpec* option = FindOption(table, name);
  if (option == nullptr) {
    result.error = "unknown option " + word + SuggestionFor(table, name);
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
  } else if (!TakeNextWord(*option, name, words, next, given, result)) {
    return false;
  }
  result.options.push_back(given);
  return true;
}

// Reads the group of short options in words[next], each flag in turn; one
// that takes a value ends the group, its value the rest of the word or else
// the next word.
bool ReadShortOptions(std::span<const OptionSpec> table, const std::vector<std::string>& words, size_t& next,
                      CommandLine& result) {
  const std::string& word = words[next++];
  for (size_t at = 1; at < word.size(); ++at) {
    std::string name = std::string("-") + word[at];
    const OptionSpec* option = FindOption(table, name);
    if (option == nullptr) {
      // A byte of a longer UTF-8 character shown alone would be no text.
      bool whole = word.size() == 2 || static_cast<unsigned char>(word[at]) >= 0x80;
      result.error = "unknown option " + (whole ? word : name + " in " + word) + SuggestionFor(table, word);
      return false;
    }
    GivenOption given{option, ""};
    if (option->value_name != nullptr) {
      if (at + 1 < word.size()) {
        given.value = word.substr(at + 1);
      } else if (!TakeNextWord(*option, name, words, next, given, result)) {
        return false;
      }
      result.options.push_back(given);
      return true;
    }
    result.options.push_back(given);
  }
  return true;
}

bool ReadOption(std::span<const OptionSpec> table, const std::vector<std::string>& words, size_t& next,
                CommandLine& result) {
  return IsLongOptionWord(words[next]) ? ReadLongOption(table, words, next, result)
                                       : ReadShortOptions(table, words, next, result);
}

// True when word, in front of the names, would have been read as options
// (with a value after it if one needs it).
bool ReadsAsOption(std::span<const OptionSpec> table, const std::string& word) {
  if (!IsOptionWord(word) || word == "--") return false;
  CommandLine scratch;
  size_t next = 0;
  return ReadOption(table, {word, "value"}, next, scratch);
}

// Only a wrong count is a fault: a name that looks like an option is a file
// name when the count is right ("korvex level.bsp -q" writes "-q"), as it
// always has been.
std::string NamesError(std::span<const OptionSpec> table, const NameSpec& wanted, const CommandLine& result,
                       bool options_ended) {
  bool right_count = wanted.or_more ? result.names.size() >= wanted.count : result.names.size() == wanted.count;
  if (right_count && !wanted.or_more) return "";
  if (!options_ended) {
    for (const std::string& name : result.names) {
      if (ReadsAsOption(table, name)) return "options come before the file names: " + name;
    }
  }
  if (right_count) return "";
  return "expected " + std::string(wanted.described) + ", got " + std::to_string(result.names.size());
}

std::string NamesOf(const OptionSpec& option) {
  std::string names;
  if (option.short_name != nullptr) names.append(option.short_name).append(", ");
  names.append(option.long_name);
  if (option.value_name != nullptr) names.append(" ").append(option.value_name);
  return names;
}

}  // namespace

std::string NearestName(const std::string& given, const std::vector<std::string>& names) {
  std::string nearest;
  size_t nearest_distance = 3;
  for (const std::string& name : names) {
    size_t distance = EditDistance(Lowered(given), Lowered(name));
    if (distance < nearest_distance) {
      nearest = name;
      nearest_distance = distance;
    }
  }
  return nearest;
}

bool CommandLine::Has(const char* long_name) const { return Value(long_name) != nullptr; }

const std::string* CommandLine::Value(const char* long_name) const {
  for (auto given = options.rbegin(); given != options.rend(); ++given) {
    if (std::strcmp(given->option->long_name, long_name) == 0) return &given->value;
  }
  return nullptr;
}

CommandLine ParseCommandLine(std::span<const OptionSpec> table, const NameSpec& wanted,
                             const std::vector<std::string>& words) {
  CommandLine result;
  size_t next = 0;
  bool options_ended = false;
  while (next < words.size() && IsOptionWord(words[next])) {
    if (words[next] == "--") {
      ++next;
      options_ended = true;
      break;
    }
    if (!ReadOption(table, words, next, result)) return result;
  }
  result.names.assign(words.begin() + static_cast<std::ptrdiff_t>(next), words.end());
  result.names_error = NamesError(table, wanted, result, options_ended);
  return result;
}

std::string OptionHelp(std::span<const OptionSpec> table) {
  size_t width = 0;
  for (const OptionSpec& option : table) {
    if (option.description != nullptr) width = std::max(width, NamesOf(option).size());
  }
  std::string help;
  for (const OptionSpec& option : table) {
    if (option.description == nullptr) continue;
    std::string names = NamesOf(option);
    help.append("  ").append(names).append(width - names.size() + 2, ' ').append(option.description).append("\n");
  }
  return help;
}

void PrintCommandLineText(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}
