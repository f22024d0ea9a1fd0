/*
 * Turns the inputs of a batch into levels with outputs and finds the clashes that refuse the whole
 * command line. PlanBatch expands each input through AddInput, then names the outputs, and only
 * then runs SharedOutput and OutputOverAnInput, which read those outputs. An input that stands for
 * no level stays in the list with a failure text and an empty output, and the later steps skip it.
 * Levels are not opened here, but IgnoresCase briefly makes a folder on disk.
 */
#include "common/batch/batch_levels.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <system_error>

#include "common/batch/batch_platform.h"
#include "common/native_path.h"

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) { return c == '/' || c == static_cast<char>(fs::path::preferred_separator); }

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + static_cast<char>(fs::path::preferred_separator) + name;
}

// Where the file name of a pattern starts: after its last separator.
size_t NameStart(const std::string& path) {
  // Counts down to 1 and looks at i - 1, so the unsigned index cannot wrap. "maps/a.bsp" gives 5,
  // a bare name 0.
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return i;
  }
  return 0;
}

bool EndsInLevelSuffix(const std::string& name) {
  // A name that is only ".bsp" is no level; something must stand before the suffix.
  if (name.size() <= 4) return false;
  std::string suffix = name.substr(name.size() - 4);
  for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return suffix == ".bsp";
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The regular files in folder (links followed) whose names keep, sorted by
// their bytes so that every host and every run gives one order.
std::vector<std::string> FilesIn(const std::string& folder, bool (*keep)(const std::string&, const std::string&),
                                 const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(PathFromUtf8(folder.empty() ? "." : folder), error);
  // Errors end the loop instead of throwing, so a folder that cannot be opened gives an empty
  // list.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code ignored;
    if (!entries->is_regular_file(ignored)) continue;
    std::string name = Utf8FromPath(entries->path().filename());
    if (keep(pattern, name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool IsLevelFile(const std::string&, const std::string& name) { return EndsInLevelSuffix(name); }

// The length of the UTF-8 character at text[at].
size_t CharacterLength(const std::string& text, size_t at) {
  size_t length = 1;
  while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) ++length;
  return length;
}

// Matches pattern from p against name from n, byte by byte except at wildcards. A * tries each
// possible end, the shortest first, and recurses for the rest of the pattern: in "l*l*.bsp"
// against "level.bsp" the first * takes "eve" and the second nothing.
bool MatchFrom(const std::string& pattern, size_t p, const std::string& name, size_t n) {
  while (p < pattern.size()) {
    if (pattern[p] == '*') {
      // rest also takes the value name.size(), so that a * can swallow the whole remainder; the
      // step of 1 from there ends the loop. Moving by characters keeps a following ? from starting
      // inside one.
      for (size_t rest = n; rest <= name.size(); rest += rest < name.size() ? CharacterLength(name, rest) : 1) {
        if (MatchFrom(pattern, p + 1, name, rest)) return true;
      }
      return false;
    }
    if (n == name.size()) return false;
    if (pattern[p] == '?') {
      n += CharacterLength(name, n);
      ++p;
      continue;
    }
    if (pattern[p] != name[n]) return false;
    ++p;
    ++n;
  }
  // The pattern must use up the name: "*.bsp" fails on "level.bspx" because the x is left over.
  return n == name.size();
}

// Whether names that differ only in case are one name in folder: a folder
// made there is looked for in the other case. The nearest folder that
// exists is asked, since a new one is made on its file system.
bool IgnoresCase(const std::string& folder) {
  fs::path probe_at = PathFromUtf8(folder.empty() ? "." : folder);
  std::error_code error;
  // Climbs towards the root until a folder exists. A relative path such as "out/new" runs out of
  // parents at "out" and falls back to the current folder.
  while (!fs::is_directory(probe_at, error)) {
    if (!probe_at.has_parent_path() || probe_at.parent_path() == probe_at) {
      probe_at = ".";
      break;
    }
    probe_at = probe_at.parent_path();
  }
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::string lower = ".korvex-case-probe-" + std::to_string(stamp) + "-x";
  std::string upper = lower;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  fs::path made = probe_at / PathFromUtf8(lower);
  // create_directory also gives false when the name is already there, so the remove below only
  // deletes a folder made here. Without a probe the platform's default decides.
  if (!fs::create_directory(made, error)) return batch_platform::NamesIgnoreCaseByDefault();
  // The upper-case name was never made, so it is found only where both spellings are one name.
  bool ignores = fs::exists(probe_at / PathFromUtf8(upper), error);
  fs::remove(made, error);
  return ignores;
}

void AddInput(const std::string& input, std::vector<BatchLevel>& levels) {
  std::error_code error;
  fs::path path = PathFromUtf8(input);
  if (fs::is_directory(path, error)) {
    std::vector<std::string> names = FilesIn(input, IsLevelFile, "");
    if (names.empty()) levels.push_back({input, "", "no .bsp file in this folder"});
    for (const std::string& name : names) levels.push_back({Join(input, name), "", ""});
    return;
  }
  size_t name_start = NameStart(input);
  // An existing file whose name contains * or ? is taken as itself, not as a pattern. Only the
  // part after the last separator can be a pattern.
  if (batch_platform::ProgramExpandsWildcards() && HasWildcard(input.substr(name_start)) &&
      !fs::exists(path, error)) {
    std::string folder = input.substr(0, name_start);
    std::vector<std::string> names = FilesIn(folder, MatchesWildcard, input.substr(name_start));
    if (names.empty()) levels.push_back({input, "", "no file matches it"});
    for (const std::string& name : names) levels.push_back({folder + name, "", ""});
    return;
  }
  levels.push_back({input, "", ""});
}

// Two levels that would write one output.
std::string SharedOutput(const std::vector<BatchLevel>& levels, bool in_place, bool ignore_case) {
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < levels.size(); ++i) {
    const BatchLevel& level = levels[i];
    if (level.output.empty()) continue;
    std::string key;
    if (in_place) {
      if (!batch_platform::FileKey(level.input, &key)) continue;
    } else {
      // All outputs share one folder and suffix, so comparing level names is enough: "a/x.bsp" and
      // "b/x.bsp" clash on "x".
      key = ignore_case ? batch_platform::NameWithoutCase(LevelName(level.input)) : LevelName(level.input);
    }
    // emplace keeps the earlier entry, so the message names the first of the two levels.
    auto [earlier, added] = seen.emplace(key, i);
    if (added) continue;
    const BatchLevel& first = levels[earlier->second];
    if (in_place) return "the inputs " + first.input + " and " + level.input + " are one file";
    return "the inputs " + first.input + " and " + level.input + " would both be written to " + first.output;
  }
  return "";
}

// An output that exists and is one of the inputs.
std::string OutputOverAnInput(const std::vector<BatchLevel>& levels, const std::string& own_input_hint) {
  std::map<std::string, size_t> inputs;
  // All inputs are gathered before any output is checked, since an output may replace an input
  // that comes later in the list.
  for (size_t i = 0; i < levels.size(); ++i) {
    std::string key;
    if (!levels[i].output.empty() && batch_platform::FileKey(levels[i].input, &key)) inputs.emplace(key, i);
  }
  for (const BatchLevel& level : levels) {
    std::string key;
    if (level.output.empty() || !batch_platform::FileKey(level.output, &key)) continue;
    auto found = inputs.find(key);
    if (found == inputs.end()) continue;
    const BatchLevel& replaced = levels[found->second];
    // Both refer to elements of levels, so equal addresses mean one and the same level; only then
    // does the hint fit.
    if (&replaced == &level) {
      return "the output " + level.output + " of " + level.input + " is that input itself" + own_input_hint;
    }
    return "the output " + level.output + " of " + level.input + " would replace the input " + replaced.input +
           " (they are one file)";
  }
  return "";
}

}  // namespace

std::string LevelName(const std::string& input) {
  std::string name = input.substr(NameStart(input));
  size_t dot = name.rfind('.');
  // A dot at the very start begins no suffix, so ".bsp" keeps its whole name.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
  return MatchFrom(batch_platform::NameWithoutCase(pattern), 0, batch_platform::NameWithoutCase(name), 0);
}

BatchPlan PlanBatch(const BatchRequest& request) {
  BatchPlan plan;
  bool in_place = request.output_folder.empty();
  std::error_code error;
  // A missing output folder is accepted; only something else of that name is refused.
  if (!in_place && fs::exists(PathFromUtf8(request.output_folder), error) &&
      !fs::is_directory(PathFromUtf8(request.output_folder), error)) {
    plan.usage_error = "the output folder " + request.output_folder + " is not a folder";
    return plan;
  }
  for (const std::string& input : request.inputs) AddInput(input, plan.levels);
  for (BatchLevel& level : plan.levels) {
    if (!level.failure.empty()) continue;
    level.output = in_place ? level.input : Join(request.output_folder, LevelName(level.input) + request.output_suffix);
    // symlink_status does not follow the link, so a link whose target is gone still counts as an
    // existing output.
    level.output_exists = fs::exists(fs::symlink_status(PathFromUtf8(level.output), error));
  }
  // The && keeps an in-place run from making the probe folder.
  plan.usage_error = SharedOutput(plan.levels, in_place, !in_place && IgnoresCase(request.output_folder));
  // In place every output is its own input, so this check would refuse each level.
  if (plan.usage_error.empty() && !in_place) plan.usage_error = OutputOverAnInput(plan.levels, request.own_input_hint);
  return plan;
}
