// Writes a benchmark level: make_bench_level DIVISOR output.bsp [distinct-flags],
// where the divisor is 1 for the capacity-sized level, 2, 4 or 8 for smaller
// ones, and "distinct-flags" gives every texinfo record flags of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "testing/capacity_level.h"
#include "testing/file_bytes.h"

int main(int argc, char** argv) {
  bool distinct_flags = argc == 4 && std::strcmp(argv[3], "distinct-flags") == 0;
  int divisor = argc == 3 || distinct_flags ? std::atoi(argv[1]) : 0;
  if (divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8) {
    std::fputs("usage: make_bench_level 1|2|4|8 output.bsp [distinct-flags]\n", stderr);
    return 2;
  }
  try {
    WriteFileBytes(argv[2], BuildLevelFile(CapacityLevel(divisor, distinct_flags)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_level: %s\n", error.what());
    return 1;
  }
  return 0;
}
