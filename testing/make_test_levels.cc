// Writes the levels that the cross-host check runs through every build, besides
// the sample level, into the folder named on the command line.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "testing/every_lump_level.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/random_level.h"
#include "testing/sample_level.h"

namespace {

void Write(const std::filesystem::path& folder, const char* name, const TestLevel& level,
           const LevelLayout& layout = {}) {
  WriteFileBytes((folder / name).string(), BuildLevelFile(level, layout));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_test_levels folder\n", stderr);
    return 2;
  }
  try {
    std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    Write(folder, "every_lump.bsp", EveryLumpLevel());

    LevelLayout reordered;
    for (int lump = LEVEL_LUMP_COUNT - 1; lump >= 0; --lump) reordered.lump_order.push_back(lump);
    reordered.trailing_bytes = {0xDE, 0xAD, 0xBE};
    Write(folder, "every_lump_reordered.bsp", EveryLumpLevel(), reordered);

    // Models 2 and 3 both reach the world's first brush: one ownership warning.
    TestLevel conflict = SampleLevel();
    conflict.AddModel({0});
    conflict.AddModel({0});
    Write(folder, "ownership_conflict.bsp", conflict);

    // Hundreds of brushes on tilted planes of every length, with random
    // texture axes and surface flags: the arithmetic of every target and
    // pellix's merge on a large scale.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
      RandomLevelFile generated = RandomLevel(seed);
      Write(folder, ("random_" + std::to_string(seed) + ".bsp").c_str(), generated.level, generated.layout);
    }

    LevelLayout old_version;
    old_version.version = 37;
    Write(folder, "wrong_version.bsp", SampleLevel(), old_version);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_test_levels: %s\n", error.what());
    return 1;
  }
  return 0;
}
