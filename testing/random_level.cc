/*
 * Fills a level with random records and picks a shuffled lump order to store it in. One generator
 * runs through the steps, so adding or removing a draw changes what a seed gives from there on.
 * The steps also build on each other: later records index the texinfos, planes and brushes added
 * earlier, and the entity text names the models that the tree step made.
 */
#include "testing/random_level.h"

#include <algorithm>
#include <string>

#include "testing/random.h"

namespace {

// Zero stands three times among the twelve entries, so about a quarter of the records carry no
// flags.
constexpr int32_t kSurfaceFlagChoices[] = {0, 0, 0, 1, 2, 4, 16, 32, 512, 1024, 512 | 4, 0x40000};

void AddTexinfos(TestLevel& level, Random& random, int count) {
  for (int i = 0; i < count; ++i) {
    // With at least 150 records and 40 names, some records must share a name.
    std::string name = "gen/tex" + std::to_string(random.Below(40));
    int32_t flags = kSurfaceFlagChoices[random.Below(std::size(kSurfaceFlagChoices))];
    level.AddTexInfo(name, random.Point(1), random.Coordinate(64), random.Point(1), random.Coordinate(64), flags,
                     random.Between(-5, 300));
    // May name a record that is not added yet, or the record itself; -1 names none.
    level.texinfo.back().next_texinfo = random.Between(-1, count - 1);
  }
}

void AddBrushes(TestLevel& level, Random& random, int count) {
  int32_t texinfo_count = static_cast<int32_t>(level.texinfo.size());
  for (int b = 0; b < count; ++b) {
    std::vector<LevelBrushSide> sides;
    int side_count = random.Between(4, 8);
    for (int s = 0; s < side_count; ++s) {
      // The normal is three separate eighths from -1 to 1, not scaled to unit length, and nothing
      // makes the planes of a brush enclose a volume. The records vary, but the shapes mean
      // nothing.
      int plane = level.AddPlane(random.Point(1), random.Coordinate(2048), random.Between(0, 5));
      int16_t texinfo_index = random.Below(50) == 0 ? int16_t{-1} : static_cast<int16_t>(random.Below(texinfo_count));
      sides.push_back({static_cast<uint16_t>(plane), texinfo_index});
    }
    // About one brush in four carries the portal bit.
    level.AddBrush(sides, random.Between(0, 3) == 0 ? PORTAL_CONTENTS_BIT : 1);
  }
}

// The counts are written out as numbers and used again as bounds: 123 vertexes for the edges, 301
// faces for the leaffaces. Change a count and its bound together. Some sizes are uneven on purpose
// of the data: 77 leaffaces take 154 bytes and the light data 1001, neither a multiple of 4.
void AddRenderData(TestLevel& level, Random& random) {
  int32_t texinfo_count = static_cast<int32_t>(level.texinfo.size());
  for (int i = 0; i < 301; ++i) {
    LevelFace face{};
    face.plane_index = static_cast<uint16_t>(random.Below(static_cast<int32_t>(level.planes.size())));
    face.side = static_cast<int16_t>(random.Below(2));
    face.first_edge = random.Below(400);
    face.edge_count = static_cast<int16_t>(random.Between(3, 8));
    face.texinfo = static_cast<int16_t>(random.Below(texinfo_count));
    for (uint8_t& style : face.light_styles) style = random.Byte();
    face.light_offset = random.Between(-1, 5000);
    level.faces.push_back(face);
  }
  for (int i = 0; i < 123; ++i) level.vertexes.push_back({random.Point(4096)});
  for (int i = 0; i < 211; ++i) {
    level.edges.push_back({{static_cast<uint16_t>(random.Below(123)), static_cast<uint16_t>(random.Below(123))}});
  }
  // The magnitude stays below the 211 edges; a negative number means the edge is walked backwards.
  for (int i = 0; i < 401; ++i) level.surfedges.push_back(random.Between(-210, 210));
  for (int i = 0; i < 77; ++i) level.leaffaces.push_back(static_cast<uint16_t>(random.Below(301)));
  level.lightdata.resize(1001);
  for (uint8_t& byte : level.lightdata) byte = random.Byte();
}

// The brushes go into leafs of a small tree for the world and one model each
// for a few of the last brushes.
void AddTree(TestLevel& level, Random& random) {
  int32_t brush_count = static_cast<int32_t>(level.brushes.size());
  // The last three brushes are kept back for models of their own. RandomLevel asks for at least
  // 200 brushes, so the world has some left and at least one leaf.
  int32_t world_brushes = brush_count - 3;
  std::vector<int32_t> leaf_references;
  // Seventeen brushes go to a leaf and the last leaf takes the rest: 197 world brushes fill 11
  // leafs and leave 10 for a twelfth.
  for (int32_t first = 0; first < world_brushes; first += 17) {
    std::vector<uint16_t> numbers;
    for (int32_t b = first; b < std::min(first + 17, world_brushes); ++b) numbers.push_back(static_cast<uint16_t>(b));
    int leaf = level.AddLeaf(numbers);
    // Stays below the count of 5 given to SetClusterCount later.
    level.leafs[leaf].cluster = static_cast<int16_t>(random.Below(5));
    level.leafs[leaf].area = static_cast<int16_t>(random.Below(3));
    level.leafs[leaf].mins[0] = static_cast<int16_t>(random.Between(-4096, 0));
    level.leafs[leaf].maxs[2] = static_cast<int16_t>(random.Between(0, 4096));
    leaf_references.push_back(LeafReference(leaf));
  }
  // Joins neighbours in pairs, one layer at a time, until a single root is left: 12 references
  // become 6, 3, 2 and then 1.
  while (leaf_references.size() > 1) {
    std::vector<int32_t> parents;
    for (size_t i = 0; i + 1 < leaf_references.size(); i += 2) {
      int node = level.AddNode(leaf_references[i], leaf_references[i + 1]);
      level.nodes[node].plane_index = random.Below(static_cast<int32_t>(level.planes.size()));
      level.nodes[node].face_count = static_cast<uint16_t>(random.Below(10));
      parents.push_back(node);
    }
    // An odd reference out moves up unchanged; dropping it would cut its brushes off from the
    // tree.
    if (leaf_references.size() % 2 == 1) parents.push_back(leaf_references.back());
    leaf_references = parents;
  }
  // The world goes in before the single-brush models, because the entity text names models from 1
  // up and leaves out model 0.
  level.AddModelWithRoot(leaf_references.front());
  level.models.back().maxs = {4096, 4096, 4096};
  for (int32_t b = world_brushes; b < brush_count; ++b) {
    level.AddModel({static_cast<uint16_t>(b)});
    level.models.back().origin = random.Point(512);
  }
}

void AddEntitiesAndVisibility(TestLevel& level, Random& random) {
  level.entities = "{\n\"classname\" \"worldspawn\"\n\"message\" \"generated\"\n}\n";
  for (size_t m = 1; m < level.models.size(); ++m) {
    level.entities += "{\n\"classname\" \"func_door\"\n\"model\" \"*" + std::to_string(m) + "\"\n}\n";
  }
  level.entities += "{\n\"classname\" \"light\"\n\"light\" \"" + std::to_string(random.Below(500)) + "\"\n}\n";
  level.SetClusterCount(5);
  // Starts at 4 to leave the cluster count, which the format keeps in the first four bytes, as
  // SetClusterCount set it.
  for (size_t i = 4; i < level.visdata.size(); ++i) level.visdata[i] = random.Byte();
  for (int i = 0; i < 7; ++i) level.visdata.push_back(random.Byte());
  for (int i = 0; i < 3; ++i) level.areas.push_back({random.Below(4), random.Below(4)});
  for (int i = 0; i < 5; ++i) level.areaportals.push_back({random.Below(8), random.Below(3)});
  level.reserved = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
}

LevelLayout ShuffledLayout(Random& random) {
  LevelLayout layout;
  for (int lump = 0; lump < LEVEL_LUMP_COUNT; ++lump) layout.lump_order.push_back(lump);
  // Each slot, from the last down, swaps with one at or below it. It may draw itself, so a lump
  // can keep its place, and the list still holds each lump once.
  for (int i = LEVEL_LUMP_COUNT - 1; i > 0; --i) std::swap(layout.lump_order[i], layout.lump_order[random.Below(i + 1)]);
  layout.trailing_bytes = {0xDE, 0xAD, 0xBE};
  return layout;
}

}  // namespace

RandomLevelFile RandomLevel(uint32_t seed) {
  Random random(seed);
  RandomLevelFile file;
  TestLevel& level = file.level;
  // Random::Below needs a positive bound, so texinfos must exist before the brushes, and the
  // brushes, which add the planes, before the faces and nodes.
  AddTexinfos(level, random, random.Between(150, 300));
  AddBrushes(level, random, random.Between(200, 300));
  AddRenderData(level, random);
  AddTree(level, random);
  AddEntitiesAndVisibility(level, random);
  file.layout = ShuffledLayout(random);
  return file;
}
