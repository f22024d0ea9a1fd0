// Writes the sample level to the file named on the command line.
#include <cstdio>
#include <exception>

#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/sample_level.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_sample_level output.bsp\n", stderr);
    return 2;
  }
  try {
    WriteFileBytes(argv[1], BuildLevelFile(SampleLevel()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_sample_level: %s\n", error.what());
    return 1;
  }
  return 0;
}
