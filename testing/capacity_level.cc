/*
 * Generates a large level from a fixed random seed, so that equal arguments give the same sequence
 * of draws on each run. Texinfo records come first, since brush sides pick among them by number;
 * then come brushes on a grid, a small tree for each model, and last the entity text that refers
 * to the models. All random values come from one generator, so adding, removing or reordering a
 * draw changes everything generated after it.
 */
#include "testing/capacity_level.h"

#include <cmath>
#include <string>

#include "testing/random.h"

namespace {

constexpr int kFullBrushes = 8192;
constexpr int kFullModels = 1024;
constexpr int kFullTexinfo = 8192;
constexpr int kFullEntities = 2048;

// Single precision, as the level records hold values.
float Between(Random& random, float low, float high) { return static_cast<float>(random.Uniform(low, high)); }

Vec3 Normalized(Vec3 v) {
  float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}

// Adds count records whose s and t axes are at right angles, each with its own scale and offset.
void AddTexinfos(TestLevel& level, int count, bool distinct_flags, Random& random) {
  static const int32_t kFlags[] = {0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 512, 1024};
  for (int i = 0; i < count; ++i) {
    float angle = Between(random, 0, 6.2831853f);
    float s_scale = Between(random, 0.25f, 2.0f);
    float t_scale = Between(random, 0.25f, 2.0f);
    Vec3 s_axis{std::cos(angle) / s_scale, std::sin(angle) / s_scale, 0};
    Vec3 t_axis{std::sin(angle) / t_scale, -std::cos(angle) / t_scale, 0};
    // Every third record gets a vertical t axis, the others lie flat in x and y.
    if (i % 3 == 1) t_axis = {0, 0, -1 / t_scale};
    // One value per statement: the order of a call's arguments is unspecified.
    float s_offset = Between(random, -64, 64);
    float t_offset = Between(random, -64, 64);
    // The bound must equal the length of kFlags. Zero is listed three times to make it more
    // frequent.
    int32_t flags = kFlags[random.Below(13)];
    // The record number sits above the low four bits, so no two values can be equal: record 3 with
    // flag 2 gives 48 | 2 = 50.
    if (distinct_flags) flags = i << 4 | (flags & 15);
    int32_t value = random.Below(4);
    level.AddTexInfo("bench/tex" + std::to_string(i % 97), s_axis, s_offset, t_axis, t_offset, flags, value);
  }
}

// A box with two extra planes: one near-axial, one oblique through a corner.
int AddBenchBrush(TestLevel& level, Vec3 mins, Vec3 maxs, int32_t contents, int texinfo_count, Random& random) {
  auto pick = [&] { return static_cast<int16_t>(random.Below(texinfo_count)); };
  // Six sides here and two below make eight per brush, so 8192 brushes fill 65536 sides.
  std::vector<LevelBrushSide> sides = level.AddBoxSides(mins, maxs, pick);
  auto side = [&](Vec3 normal, float distance) {
    sides.push_back({static_cast<uint16_t>(level.AddPlane(normal, distance)), pick()});
  };
  Vec3 near_axial = Normalized({1, Between(random, 0.001f, 0.05f), 0});
  // Passes through the box's edge at maximum x and y. The whole box is behind it, so this plane
  // touches the brush without cutting it.
  side(near_axial, near_axial.x * maxs.x + near_axial.y * maxs.y);
  // Braces evaluate their values from left to right, so these draws have a fixed order.
  Vec3 oblique = Normalized({Between(random, 0.2f, 1), Between(random, 0.2f, 1), Between(random, 0.2f, 1)});
  // Set 4 units inside the top corner, so this one does cut a piece off.
  side(oblique, oblique.x * maxs.x + oblique.y * maxs.y + oblique.z * maxs.z - 4);
  return level.AddBrush(sides, contents);
}

}  // namespace

TestLevel CapacityLevel(int divisor, bool distinct_flags) {
  TestLevel level;
  Random random(12345);
  // The divisor must be from 1 to 1024; above that no model would be left to hold the world.
  int brush_count = kFullBrushes / divisor;
  int model_count = kFullModels / divisor;
  int texinfo_count = kFullTexinfo / divisor;
  int entity_count = kFullEntities / divisor;
  AddTexinfos(level, texinfo_count, distinct_flags, random);

  // Models 1 and up hold four brushes each; the world holds the rest, and a
  // few of the world's brushes are area portals.
  int portal_count = std::max(1, 16 / divisor);
  // At full size 8192 - 4 * 1023 = 4100, so brush 4100 is the first of model 1 and brush 8191 the
  // last of model 1023.
  int world_brushes = brush_count - 4 * (model_count - 1);
  std::vector<std::vector<uint16_t>> owned(model_count);
  for (int b = 0; b < brush_count; ++b) {
    int model = b < world_brushes ? 0 : 1 + (b - world_brushes) / 4;
    // Cells are 128 by 128 by 256 and a box is at most 64 by 96 by 128, so brushes never overlap.
    float x = static_cast<float>((b % 64) * 128 - 4096);
    float y = static_cast<float>(((b / 64) % 64) * 128 - 4096);
    float z = static_cast<float>((b / 4096) * 256);
    int step = world_brushes / portal_count;
    // Spreads the portals evenly: at full size step is 256, giving brushes 7, 263 and so on up to
    // 3847.
    int32_t contents = model == 0 && b % step == 7 && b / step < portal_count ? PORTAL_CONTENTS_BIT : 1;
    AddBenchBrush(level, {x, y, z}, {x + 64, y + Between(random, 16, 96), z + 128}, contents, texinfo_count, random);
    owned[model].push_back(static_cast<uint16_t>(b));
  }
  for (int m = 0; m < model_count; ++m) {
    const auto& list = owned[m];
    // Each model's list is halved over two leaves, so that its root is a real node.
    std::vector<uint16_t> first(list.begin(), list.begin() + list.size() / 2);
    std::vector<uint16_t> second(list.begin() + list.size() / 2, list.end());
    int node = level.AddNode(LeafReference(level.AddLeaf(first)), LeafReference(level.AddLeaf(second)));
    level.AddModelWithRoot(node);
  }

  std::string& text = level.entities;
  text = "{\n\"classname\" \"worldspawn\"\n\"message\" \"benchmark level\"\n}\n";
  for (int m = 1; m < model_count; ++m) {
    bool rotating = m % 4 == 0;
    text += "{\n\"classname\" \"" + std::string(rotating ? "func_door_rotating" : "func_door") + "\"\n";
    text += "\"model\" \"*" + std::to_string(m) + "\"\n";
    if (rotating) text += "\"origin\" \"" + std::to_string(m % 50) + " 8 -16\"\n";
    text += "\"speed\" \"100\"\n\"targetname\" \"door" + std::to_string(m) + "\"\n}\n";
  }
  // The worldspawn and the doors make one entity per model; point entities fill up the rest, 1024
  // at full size.
  int point_entities = entity_count - model_count;
  for (int p = 0; p < point_entities; ++p) {
    // As many area portal entities as portal brushes, with styles counted from 1.
    if (p < portal_count) {
      text += "{\n\"classname\" \"func_areaportal\"\n\"style\" \"" + std::to_string(p + 1) + "\"\n}\n";
      continue;
    }
    text += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::to_string(p % 4000 - 2000) + " " +
            std::to_string(p % 300) + " 96\"\n\"light\" \"200\"\n}\n";
  }
  return level;
}
