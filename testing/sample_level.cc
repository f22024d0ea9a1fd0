/*
 * Builds levels in memory from the bottom up: texinfos first, then box brushes that use them by
 * index, then the leaves, node and models that refer to the brushes, and last the entity text that
 * names a model. Each step needs indices returned by an earlier one, so the order matters. The two
 * variants start from a finished sample level and change it before returning it.
 */
#include "testing/sample_level.h"

#include <vector>

namespace {

constexpr int32_t kSolid = 1;
constexpr int32_t kLightFlag = 0x1;

}  // namespace

TestLevel SampleLevel() {
  TestLevel level;
  int floor = level.AddTexInfo("base/floor1", {1, 0, 0}, 0, {0, -1, 0}, 0);
  int wall = level.AddTexInfo("base/wall3", {0, 0.5f, 0}, 16, {0, 0, -0.5f}, 8);
  // 0.70710677 is 1/sqrt(2), so this first axis runs diagonally across x and y at unit length,
  // while the other textures' axes lie along x, y or z.
  int trim = level.AddTexInfo("base/trim2", {0.70710677f, 0.70710677f, 0}, 0, {0, 0, -1}, 0);
  int lamp = level.AddTexInfo("base/lamp", {1, 0, 0}, 0, {0, -1, 0}, 0, kLightFlag, 300);
  int portal = level.AddTexInfo("common/areaportal", {1, 0, 0}, 0, {0, -1, 0}, 0);
  int door = level.AddTexInfo("base/door", {0, 1, 0}, 0, {0, 0, -1}, 0);

  auto box = [&](Vec3 mins, Vec3 maxs, int texinfo_index, int32_t contents = kSolid) {
    return static_cast<uint16_t>(level.AddBoxBrush(mins, maxs, contents, static_cast<int16_t>(texinfo_index)));
  };
  // Room one spans x -256..0, room two 0..256; the wall between them has a gap.
  std::vector<uint16_t> room_one = {
      box({-272, -128, -16}, {0, 128, 0}, floor),  box({-272, -128, 128}, {0, 128, 144}, wall),
      box({-272, -144, 0}, {0, -128, 128}, wall),  box({-272, 128, 0}, {0, 144, 128}, wall),
      box({-272, -128, 0}, {-256, 128, 128}, trim), box({-200, -8, 120}, {-184, 8, 128}, lamp),
  };
  // The three boxes at x -8..8 form the dividing wall. They cover y -128..-32, y 32..128 and the
  // part above z 96, which leaves an opening at y -32..32, z 0..96.
  std::vector<uint16_t> room_two = {
      box({0, -128, -16}, {272, 128, 0}, floor),   box({0, -128, 128}, {272, 128, 144}, wall),
      box({0, -144, 0}, {272, -128, 128}, wall),   box({0, 128, 0}, {272, 144, 128}, wall),
      box({256, -128, 0}, {272, 128, 128}, wall),  box({-8, -128, 0}, {8, -32, 128}, wall),
      box({-8, 32, 0}, {8, 128, 128}, wall),       box({-8, -32, 96}, {8, 32, 128}, wall),
  };
  uint16_t portal_brush = box({-2, -32, 0}, {2, 32, 96}, portal, PORTAL_CONTENTS_BIT);
  room_two.push_back(portal_brush);
  // Two units short of the opening at each side and at the top. It stays out of both room lists
  // and joins the level through a model of its own.
  uint16_t door_brush = box({-4, -30, 0}, {4, 30, 94}, door);

  int world_root = level.AddNode(LeafReference(level.AddLeaf(room_one)), LeafReference(level.AddLeaf(room_two)));
  level.AddModelWithRoot(world_root);
  // Added after the world model, so this is model 1, the "*1" of the rotating door entity, whose
  // origin at y -30 lies on this brush's edge.
  level.AddModel({door_brush});

  level.entities =
      "{\n\"classname\" \"worldspawn\"\n\"message\" \"Two rooms and a door\"\n\"sky\" \"unit1_\"\n}\n"
      "{\n\"classname\" \"info_player_start\"\n\"origin\" \"-128 0 24\"\n\"angle\" \"0\"\n}\n"
      "{\n\"classname\" \"light\"\n\"origin\" \"-192 0 100\"\n\"light\" \"300\"\n}\n"
      "{\n\"classname\" \"light\"\n\"origin\" \"128 0 100\"\n\"light\" \"250\"\n}\n"
      "{\n\"classname\" \"func_door_rotating\"\n\"model\" \"*1\"\n\"origin\" \"0 -30 0\"\n"
      "\"distance\" \"90\"\n\"speed\" \"100\"\n}\n"
      "{\n\"classname\" \"func_areaportal\"\n\"style\" \"1\"\n}\n";
  return level;
}

TestLevel SampleLevelWithBoxes(int brush_count) {
  TestLevel level = SampleLevel();
  std::vector<uint16_t> extra;
  for (int i = 0; i < brush_count; ++i) {
    // Boxes are 4 units wide and start 8 apart, so box 0 covers x 0..4 and box 1 covers 8..12, and
    // neighbours never touch.
    float x = static_cast<float>(i * 8);
    extra.push_back(static_cast<uint16_t>(level.AddBoxBrush({x, 0, 0}, {x + 4, 4, 4})));
  }
  int world = level.AddLeaf(extra);
  level.nodes[0].children[1] = LeafReference(world);
  return level;
}

TestLevel SampleLevelWithLighting(int light_bytes) {
  TestLevel level = SampleLevel();
  level.lightdata.assign(static_cast<size_t>(light_bytes), 0x5A);
  return level;
}
