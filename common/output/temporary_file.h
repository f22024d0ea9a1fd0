// The new file beside an output's target that holds the content until it is
// complete: made so that no one else can have opened it, with the interrupt
// cleanup armed for it from the moment it exists, and removed unless a
// message names it.
#pragma once

#include <cstdio>
#include <string>

#include "common/output/output_route.h"

class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() { Remove(); }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the file in the folder of the target's final file and gives a
  // stream on it in the target's mode; a failure ends the run naming the
  // target.
  std::FILE* Create(const OutputTarget& target);

  const std::string& path() const { return path_; }

  // Removes the file, unless it is kept, and disarms its cleanup: 0, or the
  // error number of a removal that failed, which leaves the file.
  int Remove();
  // The file took the target's place: only its cleanup goes. The caller
  // holds the interrupts (see InterruptsHeld).
  void Placed();
  // A message names the file: it stays, and an interrupt leaves it too.
  void Keep();

 private:
  std::string path_;  // while the file exists
  int interrupt_slot_ = -1;
  bool kept_ = false;
};
