// Writes the levels that the cross-host check runs through every build, besides
// the sample level, into the folder named on the command line.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "testing/every_lump_level.h"
#include "testing/extension_block_builder.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/random_level.h"
#include "testing/sample_level.h"

namespace {

void Write(const std::filesystem::path& folder, const char* name, const TestLevel& level,
           const LevelLayout& layout = {}) {
  WriteFileBytes((folder / name).string(), BuildLevelFile(level, layout));
}

// The sample level followed by an extension block. Its reserved lump holds
// bytes that pellix leaves out, so the block moves; with outside_offset the
// second entry points there instead of at its own data.
void WriteWithExtensions(const std::filesystem::path& folder, const char* name, int32_t outside_offset = -1) {
  TestLevel level = SampleLevel();
  level.reserved = {1, 2, 3, 4, 5, 6, 7};
  std::vector<uint8_t> file = BuildLevelFile(level);
  size_t block_offset = file.size();
  std::vector<uint8_t> block = BuildExtensionBlock(
      static_cast<int32_t>(block_offset),
      {{"FACENORMALS", std::vector<uint8_t>(36, 0x3F)}, {"LIGHTGRID_OCTREE", {1, 2, 3, 4, 5}},
       {"DECOUPLED_LM", std::vector<uint8_t>(20, 0x80)}},
      {2, 0, 1});
  if (outside_offset >= 0) PutWord(block, 8 + 32 + 24, outside_offset);
  file.insert(file.end(), block.begin(), block.end());
  WriteFileBytes((folder / name).string(), file);
}

// 160 brushes that all list the same 40 sides, a prism of 38 faces: 6,400
// sides spread evenly over three chunks of blocks, enough for the map to be
// formatted on helper threads where the machine has processors to spare, in
// a file small enough to seed the fuzz targets.
TestLevel BrushesSharingTheirSides() {
  constexpr int kBrushes = 160;
  constexpr int kSides = 40;
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
  std::vector<LevelBrushSide> sides;
  for (int k = 0; k < kSides - 2; ++k) {
    double angle = 2 * std::numbers::pi * k / (kSides - 2);
    Vec3 normal = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0};
    sides.push_back({static_cast<uint16_t>(level.AddPlane(normal, 64)), 0});
  }
  sides.push_back({static_cast<uint16_t>(level.AddPlane({0, 0, 1}, 64)), 0});
  sides.push_back({static_cast<uint16_t>(level.AddPlane({0, 0, -1}, 0)), 0});
  std::vector<uint16_t> brush_numbers = {static_cast<uint16_t>(level.AddBrush(sides))};
  while (level.brushes.size() < kBrushes) {
    brush_numbers.push_back(static_cast<uint16_t>(level.brushes.size()));
    level.brushes.push_back(level.brushes.front());
  }
  level.AddModel(brush_numbers);
  return level;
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

    Write(folder, "shared_sides.bsp", BrushesSharingTheirSides());

    WriteWithExtensions(folder, "extension_block.bsp");
    WriteWithExtensions(folder, "extension_block_outside.bsp", 8);

    LevelLayout old_version;
    old_version.version = 37;
    Write(folder, "wrong_version.bsp", SampleLevel(), old_version);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_test_levels: %s\n", error.what());
    return 1;
  }
  return 0;
}
