// The layers of the tree, checked on its sources: every #include "..." of a
// folder names a file that exists, in a folder that this folder may use, and
// no folder grows past a fifth of the house.
// Libraries are common, level, geometry and entities; korvex and pellix are
// programs (each with the library of its own phases); the rest serve tests,
// fuzzing and the benchmark.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using FolderSet = std::set<std::string>;

// The folders each folder may include from, besides its own. A folder's
// rooms are its subfolders, each a floor of its own. Unit tests beside the
// code (x_test.cc) may also use the test helpers in testing/ and every room
// of their own top folder, since they run whole phases.
const std::map<std::string, FolderSet>& AllowedEdges() {
  static const std::map<std::string, FolderSet> edges = {
      {"common", {}},
      {"common/output/interrupts", {"common"}},
      {"common/output", {"common/output/interrupts", "common"}},
      // The batch starts the programs again from outside; their runs only
      // print the figures it asks for.
      {"common/batch", {"common"}},
      {"level", {"common/output", "common"}},
      {"geometry", {"common"}},
      {"entities", {"level", "common"}},
      {"korvex/analysis", {"level", "geometry", "common"}},
      {"korvex/dialects", {"level", "geometry", "common"}},
      {"korvex/writing",
       {"korvex/analysis", "korvex/dialects", "entities", "level", "geometry", "common/output", "common"}},
      {"korvex",
       {"korvex/analysis", "korvex/dialects", "korvex/writing", "entities", "level", "geometry", "common/batch",
        "common/output", "common"}},
      {"pellix", {"level", "common/batch", "common/output", "common"}},
      {"testing", {"level", "common"}},
      {"tests",
       {"testing", "korvex", "korvex/analysis", "korvex/dialects", "korvex/writing", "pellix", "entities", "level",
        "geometry", "common/batch", "common/output", "common"}},
      {"fuzz", {"korvex", "korvex/dialects", "pellix", "entities", "level", "geometry", "common"}},
      {"bench", {"testing", "common"}},
  };
  return edges;
}

const FolderSet kLibraries = {"common",   "common/batch", "common/output/interrupts", "common/output",
                              "level", "geometry",     "entities"};
const FolderSet kPrograms = {"korvex", "pellix"};

struct Include {
  std::string file;  // relative to the source folder
  int line;
  std::string target;
};

bool IsSource(const fs::path& path) { return path.extension() == ".h" || path.extension() == ".cc"; }

std::vector<Include> IncludesOf(const fs::path& root, const fs::path& file) {
  static const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> includes;
  std::ifstream stream(file);
  std::string text;
  int line = 0;
  while (std::getline(stream, text)) {
    ++line;
    std::smatch match;
    if (std::regex_search(text, match, include_line)) {
      includes.push_back({fs::relative(file, root).generic_string(), line, match[1]});
    }
  }
  return includes;
}

std::vector<Include> IncludesOfTheTree() {
  fs::path root = SOURCE_DIR;
  std::vector<Include> includes;
  FolderSet tops;
  for (const auto& [folder, allowed] : AllowedEdges()) tops.insert(folder.substr(0, folder.find('/')));
  for (const std::string& folder : tops) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      std::vector<Include> found = IncludesOf(root, entry.path());
      includes.insert(includes.end(), found.begin(), found.end());
    }
  }
  return includes;
}

// The folder that holds a file: a room's files belong to the room.
std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().generic_string(); }
std::string TopFolderOf(const std::string& folder) { return folder.substr(0, folder.find('/')); }

bool IsUnitTest(const std::string& file) {
  return file.size() > 8 && file.compare(file.size() - 8, 8, "_test.cc") == 0;
}

TEST(IncludeLayering, EveryIncludeNamesAFileInAFolderThisFolderMayUse) {
  std::vector<Include> includes = IncludesOfTheTree();
  ASSERT_GT(includes.size(), 200u) << "the sources were not found under " << SOURCE_DIR;
  for (const Include& include : includes) {
    SCOPED_TRACE(include.file + ":" + std::to_string(include.line) + " includes " + include.target);
    // A header the build generates is in the tree as its template.
    fs::path target = fs::path(SOURCE_DIR) / include.target;
    EXPECT_TRUE(fs::is_regular_file(target) || fs::is_regular_file(target.string() + ".in"))
        << "no such file in the tree";
    std::string from = FolderOf(include.file);
    std::string to = FolderOf(include.target);
    ASSERT_EQ(AllowedEdges().count(from), 1u) << from << " is a folder of sources with no row of its own";
    if (to == from) continue;
    if (IsUnitTest(include.file) && (to == "testing" || TopFolderOf(to) == TopFolderOf(from))) continue;
    const FolderSet& allowed = AllowedEdges().at(from);
    EXPECT_TRUE(allowed.count(to) == 1) << from << " may not include from " << to;
  }
}

FolderSet ReachableFrom(const std::string& folder) {
  FolderSet reached;
  std::vector<std::string> pending = {folder};
  while (!pending.empty()) {
    std::string next = pending.back();
    pending.pop_back();
    for (const std::string& to : AllowedEdges().at(next)) {
      if (reached.insert(to).second) pending.push_back(to);
    }
  }
  return reached;
}

// The lines of the house's .h and .cc files, tests aside, by the folder that
// holds each file; the house is the libraries and the programs, their rooms
// included.
struct HouseLines {
  std::map<std::string, int64_t> by_folder;
  int64_t total = 0;
};

int64_t LinesOf(const fs::path& file) {
  std::ifstream stream(file);
  int64_t lines = 0;
  for (std::string text; std::getline(stream, text);) ++lines;
  return lines;
}

HouseLines LinesOfTheHouse() {
  fs::path root = SOURCE_DIR;
  FolderSet tops;
  for (const FolderSet* floors : {&kLibraries, &kPrograms}) {
    for (const std::string& folder : *floors) tops.insert(TopFolderOf(folder));
  }
  HouseLines lines;
  for (const std::string& top : tops) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      std::string file = fs::relative(entry.path(), root).generic_string();
      if (!entry.is_regular_file() || !IsSource(entry.path()) || IsUnitTest(file)) continue;
      int64_t count = LinesOf(entry.path());
      lines.by_folder[FolderOf(file)] += count;
      lines.total += count;
    }
  }
  return lines;
}

// No folder's own files (its rooms apart, tests aside) hold more than a fifth
// of the house's lines, so that a newcomer can see a folder's parts.
TEST(IncludeLayering, NoFolderHoldsMoreThanAFifthOfTheHouse) {
  HouseLines lines = LinesOfTheHouse();
  ASSERT_GT(lines.total, 5000) << "the sources were not found under " << SOURCE_DIR;
  std::string figures = "the house holds " + std::to_string(lines.total) + " lines, a fifth of it " +
                        std::to_string(lines.total / 5) + ":\n";
  for (const auto& [folder, count] : lines.by_folder) {
    char line[128];
    std::snprintf(line, sizeof line, "  %-18s %6lld lines, %4.1f %%\n", folder.c_str(), static_cast<long long>(count),
                  100.0 * static_cast<double>(count) / static_cast<double>(lines.total));
    figures += line;
  }
  for (const auto& [folder, count] : lines.by_folder) {
    EXPECT_LE(count * 5, lines.total) << folder << " holds more than a fifth of the house\n" << figures;
  }
}

// The table itself keeps the layers: libraries never reach a program, and
// pellix needs only the level library and the runtime.
TEST(IncludeLayering, TheTableKeepsLibrariesBelowProgramsAndPellixSmall) {
  for (const std::string& library : kLibraries) {
    for (const std::string& reached : ReachableFrom(library)) {
      EXPECT_TRUE(kLibraries.count(reached) == 1) << library << " reaches " << reached;
    }
  }
  EXPECT_EQ(ReachableFrom("common"), FolderSet{});
  EXPECT_EQ(ReachableFrom("pellix"),
            (FolderSet{"level", "common", "common/batch", "common/output", "common/output/interrupts"}));
  EXPECT_EQ(ReachableFrom("geometry"), (FolderSet{"common"}));
  EXPECT_EQ(ReachableFrom("entities"), (FolderSet{"level", "common", "common/output", "common/output/interrupts"}));
  // A dialect builds text; only the writing puts it in the map.
  EXPECT_EQ(ReachableFrom("korvex/dialects"),
            (FolderSet{"level", "geometry", "common", "common/output", "common/output/interrupts"}));
  for (const std::string& program : kPrograms) EXPECT_EQ(ReachableFrom(program).count("testing"), 0u) << program;
}

}  // namespace
