#include "level/level_load.h"

#include <cstring>

#include "common/byte_order.h"
#include "common/fatal_error.h"
#include "common/file_access.h"
#include "common/tracked_memory.h"
#include "level/level_byte_order.h"
#include "level/level_records.h"
#include "level/level_tables.h"
#include "level/trailing_bytes.h"

namespace {

int32_t StoredWord(const char* file_image, int word) {
  int32_t value;
  std::memcpy(&value, file_image + 4 * word, 4);
  return LittleToHost32(value);
}

// Magic and version are tested before the length, so that a short file that is
// no level at all is named as such.
void CheckIdentity(const char* file_image, int32_t file_length, const char* path) {
  if (file_length < 4 || StoredWord(file_image, 0) != LEVEL_MAGIC) FatalError("%s is not a TVLK file", path);
  if (file_length >= 8 && StoredWord(file_image, 1) != LEVEL_VERSION) {
    FatalError("%s is version %i, not %i", path, StoredWord(file_image, 1), LEVEL_VERSION);
  }
  if (file_length < LEVEL_HEADER_SIZE) {
    FatalError("LoadBSPFile: %s is %i bytes, shorter than the %i-byte level header", path, file_length,
               LEVEL_HEADER_SIZE);
  }
}

// The header's forty words are brought to host order in the image itself, so
// that every later read of the directory sees converted values.
void ConvertHeaderInPlace(char* file_image) {
  for (int word = 0; word < LEVEL_HEADER_SIZE / 4; ++word) {
    int32_t value = StoredWord(file_image, word);
    std::memcpy(file_image + 4 * word, &value, 4);
  }
}

LevelHeader HeaderOf(const char* file_image) {
  LevelHeader header;
  std::memcpy(&header, file_image, sizeof header);
  return header;
}

void CheckLump(const LumpEntry& lump, const LumpTable& table, int32_t file_length, int32_t record_size) {
  if (lump.offset < 0 || lump.length < 0) {
    FatalError("LoadBSPFile: lump %s has a negative offset (%i) or length (%i)", table.name, lump.offset,
               lump.length);
  }
  if (lump.length % record_size != 0) FatalError("LoadBSPFile: odd lump size");
  long long end = static_cast<long long>(lump.offset) + lump.length;
  if (lump.length > 0 && end > file_length) {
    FatalError("LoadBSPFile: lump %s (offset %i, length %i) runs past the end of the file (%i bytes)",
               table.name, lump.offset, lump.length, file_length);
  }
  long long capacity = static_cast<long long>(table.capacity) * table.record_size;
  if (lump.length > capacity) {
    FatalError("LoadBSPFile: lump %s is %i bytes, more than its table holds (%lld)", table.name, lump.length,
               capacity);
  }
}

}  // namespace

int32_t ExtractLump(const char* file_image, int32_t file_length, int lump_index, void* destination,
                    int32_t record_size) {
  const LumpEntry lump = HeaderOf(file_image).lumps[lump_index];
  CheckLump(lump, LumpTableFor(lump_index), file_length, record_size);
  if (lump.length > 0) std::memcpy(destination, file_image + lump.offset, static_cast<size_t>(lump.length));
  return lump.length / record_size;
}

void LoadBSPFile(const char* path) {
  char* file_image = nullptr;
  int32_t file_length = LoadWholeFile(path, &file_image);
  CheckIdentity(file_image, file_length, path);
  ConvertHeaderInPlace(file_image);

  auto extract = [&](int lump_index, int32_t record_size) {
    return ExtractLump(file_image, file_length, lump_index, LumpTableFor(lump_index).storage, record_size);
  };
  num_models = extract(LUMP_MODELS, sizeof(LevelModel));
  num_vertexes = extract(LUMP_VERTEXES, sizeof(LevelVertex));
  num_planes = extract(LUMP_PLANES, sizeof(LevelPlane));
  num_leafs = extract(LUMP_LEAFS, sizeof(LevelLeaf));
  num_nodes = extract(LUMP_NODES, sizeof(LevelNode));
  num_texinfo = extract(LUMP_TEXINFO, sizeof(LevelTexInfo));
  num_faces = extract(LUMP_FACES, sizeof(LevelFace));
  num_leaf_faces = extract(LUMP_LEAFFACES, sizeof(uint16_t));
  num_leaf_brushes = extract(LUMP_LEAFBRUSHES, sizeof(uint16_t));
  num_surf_edges = extract(LUMP_SURFEDGES, sizeof(int32_t));
  num_edges = extract(LUMP_EDGES, sizeof(LevelEdge));
  num_brushes = extract(LUMP_BRUSHES, sizeof(LevelBrush));
  num_brush_sides = extract(LUMP_BRUSHSIDES, sizeof(LevelBrushSide));
  num_areas = extract(LUMP_AREAS, sizeof(LevelArea));
  num_area_portals = extract(LUMP_AREAPORTALS, sizeof(LevelAreaPortal));
  visdata_size = extract(LUMP_VISIBILITY, 1);
  lightdata_size = extract(LUMP_LIGHTING, 1);
  entdata_size = extract(LUMP_ENTITIES, 1);
  extract(LUMP_RESERVED, 1);
  KeepTrailingBytes(file_image, file_length, LumpsEnd(HeaderOf(file_image)));

  TrackedFree(file_image);
  ConvertLevelByteOrder(false);
}
