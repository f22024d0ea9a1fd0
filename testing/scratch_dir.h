// A fresh folder for one test's files, removed with everything in it when the
// test is done.
#pragma once

#include <string>
#include <vector>

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(const std::string& name) const;

 private:
  std::string path_;
};

// The names of the entries directly in directory, sorted.
std::vector<std::string> FilesIn(const std::string& directory);
