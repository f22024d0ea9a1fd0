/*
 * Runs the program's help through a shell, cuts the names out of its --format line and splits them
 * at the separators, ending the process through Stop when the help cannot be read or marks no
 * default.
 */
#include "bench/korvex_dialects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// The help's line for the option, "  --format NAME  write the map as a (the
// default), b or c", from its text after the option's name.
constexpr char kFormatLine[] = "--format NAME";
constexpr char kChoices[] = "write the map as ";
constexpr char kDefaultMark[] = " (the default)";

[[noreturn]] void Stop(const std::string& why) {
  std::fprintf(stderr, "bench_runner: %s\n", why.c_str());
  std::exit(1);
}

std::string HelpOf(const std::string& korvex) {
  std::string quoted = "'";
  // Within single quotes the shell takes everything literally but the quote itself, so a quote in
  // the path closes the string, adds an escaped one and reopens it: a'b becomes 'a'\''b'.
  for (char c : korvex) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "' --help";
  std::FILE* help = popen(quoted.c_str(), "r");
  if (help == nullptr) Stop("cannot run " + korvex + " --help");
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, help)) > 0;) text.append(buffer, got);
  if (pclose(help) != 0) Stop(korvex + " --help failed");
  return text;
}

}  // namespace

std::vector<std::string> KorvexDialectsBesideTheDefault(const std::string& korvex) {
  std::string help = HelpOf(korvex);
  size_t line = help.find(kFormatLine);
  // A search that fails hands its npos on to the next position, so the one test of end covers all
  // three.
  size_t choices = line == std::string::npos ? line : help.find(kChoices, line);
  size_t end = choices == std::string::npos ? choices : help.find('\n', choices);
  if (end == std::string::npos) Stop("no line for --format in the help of " + korvex);
  std::string text = help.substr(choices + sizeof kChoices - 1, end - choices - (sizeof kChoices - 1));
  // "a (the default), b or c": the names between ", " and " or ".
  std::vector<std::string> names;
  bool default_seen = false;
  for (size_t at = 0; at <= text.size();) {
    size_t comma = text.find(", ", at);
    size_t or_word = text.find(" or ", at);
    // npos is the largest size_t, so the minimum is the nearer separator, or npos once the last
    // name is reached.
    size_t next = std::min(comma, or_word);
    std::string name = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    size_t mark = name.find(kDefaultMark);
    if (mark != std::string::npos && mark + sizeof kDefaultMark - 1 == name.size()) {
      default_seen = true;
    } else if (!name.empty()) {
      names.push_back(name);
    }
    if (next == std::string::npos) break;
    at = next + (next == comma ? 2 : 4);
  }
  if (!default_seen) Stop("no default dialect in the help of " + korvex + ": " + text);
  return names;
}
