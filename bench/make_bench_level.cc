// Writes a benchmark level: make_bench_level DIVISOR output.bsp, where the
// divisor is 1 for the capacity-sized level, 2, 4 or 8 for smaller ones.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "testing/capacity_level.h"
#include "testing/file_bytes.h"

int main(int argc, char** argv) {
  int divisor = argc == 3 ? std::atoi(argv[1]) : 0;
  if (divisor != 1 && divisor != 2 && divisor != 4 && divisor != 8) {
    std::fputs("usage: make_bench_level 1|2|4|8 output.bsp\n", stderr);
    return 2;
  }
  try {
    WriteFileBytes(argv[2], BuildLevelFile(CapacityLevel(divisor)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_level: %s\n", error.what());
    return 1;
  }
  return 0;
}
