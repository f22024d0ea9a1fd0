#include "testing/scratch_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr char kRunVariable[] = "KORVEX_TEST_RUN";

std::string NewRunName() {
  if (const char* inherited = std::getenv(kRunVariable)) return inherited;
#ifdef _WIN32
  long long process = _getpid();
#else
  long long process = getpid();
#endif
  std::string name = std::to_string(process) + "-" +
                     std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
#ifdef _WIN32
  _putenv_s(kRunVariable, name.c_str());
#else
  setenv(kRunVariable, name.c_str(), 1);
#endif
  return name;
}

}  // namespace

const std::string& TestRunName() {
  static const std::string name = NewRunName();
  return name;
}

namespace {

// A death test child re-runs its test from the start up to the statement that
// must stop, so the folders that test made before it come in the same order.
std::string FolderName() {
  static std::map<std::string, int> folders_made;
  std::string test = "outside-tests";
  if (const auto* info = testing::UnitTest::GetInstance()->current_test_info()) {
    test = std::string(info->test_suite_name()) + "." + info->name();
  }
  // The test's name is hashed to keep paths well below the Windows limit.
  size_t test_hash = std::hash<std::string>{}(test) % 1000000007;
  return "korvex-test-" + TestRunName() + "-" + std::to_string(test_hash) + "-" +
         std::to_string(folders_made[test]++);
}

}  // namespace

ScratchDir::ScratchDir() {
  fs::path candidate = fs::temp_directory_path() / FolderName();
  // The run name is this run's alone, so the folder exists already only in a
  // death test child, which takes over its parent's folder.
  std::error_code error;
  fs::create_directory(candidate, error);
  if (error || !fs::is_directory(candidate)) throw std::runtime_error("cannot create " + candidate.string());
  path_ = candidate.string();
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string ScratchDir::Path(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
