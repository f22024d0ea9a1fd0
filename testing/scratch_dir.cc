/*
 * Ties a temporary folder to the lifetime of an object: the constructor claims a new name under
 * the system's temporary directory, Path builds names inside it, and the destructor deletes the
 * tree. FilesIn lists a folder in sorted order, since directory iteration promises none.
 */
#include "testing/scratch_dir.h"

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

long long ProcessNumber() {
#ifdef _WIN32
  return _getpid();
#else
  return getpid();
#endif
}

}  // namespace

// Names carry the process number, which no other running test binary has;
// a folder left by an earlier process of the same number is stepped over.
ScratchDir::ScratchDir() {
  // Shared by all objects in the process and raised on each attempt, so a retry tries the next
  // name.
  static int folders_made = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::path candidate =
        fs::temp_directory_path() / ("korvex-test-" + std::to_string(ProcessNumber()) + "-" + std::to_string(folders_made++));
    std::error_code error;
    // Returns false without an error when the folder already exists, which leads to another
    // attempt; a real error throws below.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
    if (error) throw std::runtime_error("cannot create " + candidate.string() + ": " + error.message());
  }
  throw std::runtime_error("cannot find a free scratch folder name");
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken away write permission, which would stop the removal. The error_code
  // overloads keep failures here from throwing out of a destructor.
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
