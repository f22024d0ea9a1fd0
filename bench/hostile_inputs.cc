// Times korvex on levels built to make it work without end: include bombs
// that must be refused, a shared tree that 1,024 models walk, and trees whose
// leaf references all name one leaf of 65,535 leaf brushes for --seal. Each
// must end as expected within one second; a slower or different end fails.
// Usage: hostile_inputs KORVEX WORK_DIR
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/shared_leaf_tree_level.h"

namespace fs = std::filesystem;

namespace {

// Compared with the wall time from just before fork until waitpid returns, so starting the process
// counts too.
constexpr double kTimeLimitSeconds = 1.0;

void WriteText(const fs::path& path, const std::string& text) { WriteFileText(path.string(), text); }

std::string Repeated(const std::string& line, int count) {
  std::string text;
  // Reserved in one go: 100,000 lines of 11 bytes are 1.1 MB.
  text.reserve(line.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

void WriteLevelWithEntityText(const fs::path& path, const std::string& text) {
  TestLevel level;
  // The includes stand before worldspawn, so a reader going from the top meets them first.
  level.entities = text + "{\n\"classname\" \"worldspawn\"\n}\n";
  WriteFileBytes(path.string(), BuildLevelFile(level));
}

// 23,000 includes of a file of 100,000 includes: 2.3e9 file loads unbounded.
void MakeDirectiveBomb(const fs::path& folder) {
  WriteText(folder / "a", Repeated("$include b\n", 100000));
  // An empty file adds to the count of loads but not to the bytes, so this case aims at the
  // directive limit and not the byte limit.
  WriteText(folder / "b", "");
  WriteLevelWithEntityText(folder / "level.bsp", Repeated("$include a\n", 23000));
}

// Sparse 1 GiB files nested three deep: a few KiB on disk, gigabytes in memory.
void MakeSparseBomb(const fs::path& folder) {
  for (const char* name : {"s1", "s2", "s3"}) {
    // The digit after the "s" goes up by one: s1 includes s2, s2 includes s3, and s3 names s4,
    // which is not made here.
    WriteText(folder / name, std::string("$include s") + static_cast<char>(name[1] + 1) + "\n");
    // Growing the file after the text is written keeps the directive at the start; the rest reads
    // as zeros.
    fs::resize_file(folder / name, uintmax_t{1} << 30);
  }
  WriteLevelWithEntityText(folder / "level.bsp", "$include s1\n");
}

// A chain of 65,535 nodes that all also point at leaf 0, which lists 65,535
// brushes, shared by 1,024 models.
void MakeSharedTreeWalk(const fs::path& folder) {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  level.AddTexInfo("bench/tex", {1, 0, 0}, 0, {0, -1, 0}, 0);
  level.AddBoxBrush({0, 0, 0}, {16, 16, 16});
  constexpr int kNodes = 65535;
  // Every entry is brush 0, so the list is long while the level holds a single brush.
  level.leafbrushes.assign(kNodes, 0);
  LevelLeaf leaf{};
  leaf.first_leaf_brush = 0;
  leaf.leaf_brush_count = kNodes;
  level.leafs.push_back(leaf);
  for (int i = 0; i < kNodes; ++i) {
    LevelNode node{};
    // Node 0 leads to node 1 and so on; node 65,534 has no successor and ends in the leaf. A walk
    // that repeats shared leaves meets leaf 0 65,536 times per model, about 4.3e9 brush entries.
    node.children[0] = i + 1 < kNodes ? i + 1 : LeafReference(0);
    node.children[1] = LeafReference(0);
    level.nodes.push_back(node);
  }
  for (int m = 0; m < 1024; ++m) level.AddModelWithRoot(0);
  WriteFileBytes((folder / "level.bsp").string(), BuildLevelFile(level));
}

// 255 nodes (140 KB): the leaf's brushes, each tried once per cell, are
// four. 65,535 nodes: the search runs out of its tests.
void MakeSealTree(const fs::path& folder, int depth) {
  WriteFileBytes((folder / "level.bsp").string(), BuildLevelFile(SharedLeafTreeLevel(depth)));
}

struct Outcome {
  int status = -1;
  double seconds = 0;
  std::string output;
};

Outcome RunKorvex(const std::string& korvex, const std::vector<std::string>& options, const fs::path& folder) {
  fs::path log = folder / "stdout.txt";
  std::fflush(stdout);
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0 || !std::freopen(log.c_str(), "w", stdout)) _exit(127);
    std::vector<char*> arguments = {const_cast<char*>(korvex.c_str())};
    for (const std::string& option : options) arguments.push_back(const_cast<char*>(option.c_str()));
    arguments.push_back(const_cast<char*>("level.bsp"));
    arguments.push_back(const_cast<char*>("out.map"));
    arguments.push_back(nullptr);
    execv(korvex.c_str(), arguments.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Outcome outcome;
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream stream(log, std::ios::binary);
  outcome.output.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  return outcome;
}

struct HostileCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  std::vector<std::string> options;
  int status;
  const char* output_holds;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: hostile_inputs KORVEX WORK_DIR\n", stderr);
    return 2;
  }
  const std::vector<std::string> kSeal = {"--format", "valve220", "--seal"};
  const HostileCase cases[] = {
      {"include bomb", MakeDirectiveBomb, {}, 1, "(MAX_INCLUDE_DIRECTIVES)"},
      {"sparse include bomb", MakeSparseBomb, {}, 1, "(MAX_INCLUDED_BYTES, 64 MiB)"},
      {"1,024-model walk", MakeSharedTreeWalk, {}, 0, "--- WriteMap ---"},
      {"seal, 255-node tree", [](const fs::path& folder) { MakeSealTree(folder, 8); }, kSeal, 0,
       "caulk filler brushes added: "},
      {"seal, 65,535-node tree", [](const fs::path& folder) { MakeSealTree(folder, 16); }, kSeal, 1,
       "(MAX_SEAL_PLANE_TESTS)"},
  };
  std::printf("\n%-22s %10s %10s  %s\n", "hostile input", "ms", "limit ms", "end");
  bool all_passed = true;
  for (const HostileCase& test : cases) {
    fs::path folder = fs::path(argv[2]) / test.name;
    fs::create_directories(folder);
    test.make(folder);
    Outcome outcome = RunKorvex(fs::absolute(argv[1]).string(), test.options, folder);
    bool ended_as_expected =
        outcome.status == test.status && outcome.output.find(test.output_holds) != std::string::npos;
    bool passed = ended_as_expected && outcome.seconds < kTimeLimitSeconds;
    all_passed = all_passed && passed;
    std::printf("%-22s %10.2f %10.0f  %s (exit %d)\n", test.name, outcome.seconds * 1e3, kTimeLimitSeconds * 1e3,
                passed ? "ok" : ended_as_expected ? "TOO SLOW" : "UNEXPECTED END", outcome.status);
    fs::remove_all(folder);
  }
  return all_passed ? 0 : 1;
}
