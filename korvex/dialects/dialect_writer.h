// What every map dialect does, so that the writer and the helper threads treat
// them alike: each dialect is one class in a file of its own (classic_dialect.cc,
// standard_dialect.cc, valve220_dialect.cc), beside the description that
// lists it (map_dialect.h) and makes its writer.
#pragma once

#include <cstdint>
#include <memory>

#include "common/vec3.h"
#include "korvex/dialects/map_dialect.h"
#include "level/level_records.h"

class MapLine;

// One side of a brush block, as the level gives it.
struct SideToWrite {
  int32_t plane_index;      // zero-extended from the side's 16 bits
  const LevelPlane* plane;  // planes[plane_index], already checked
  int32_t texinfo_index;    // sign-extended: -1 stays -1
  int32_t contents;         // the brush's, less the portal bit for a portal brush
  const Vec3* origin;       // the entity's, by which the brush is moved
};

// The surface of a generated side other than an origin side: its texture
// name, its contents and surface flags, and surface value 0.
struct GeneratedSurface {
  const char* texture;
  int32_t contents;
  int32_t flags;
};

// The thread contract. Prepare, Finish and the destructor run on the thread
// that writes the map. AppendSide, AppendOriginSide and AppendGeneratedSide
// may run on helper threads at once, formatting blocks ahead of the writer:
// there they must not print, must not allocate through the tracked
// allocator, and must not change any process-wide state; they only read the
// level tables and what Prepare made, which threads share (a cache's
// entries are kept through atomic states, so that any thread may fill one).
// A stop inside them (a bad index) is a FatalError, which a helper notes and
// the writer repeats.
class DialectWriter {
 public:
  virtual ~DialectWriter() = default;  // releases what Prepare made

  // Called once before the first block. helpers_format_blocks says whether
  // other threads will call AppendSide. The kept points of shared planes
  // and the kept texture fields pay only on one thread: threads filling
  // them side by side spent more on the shared entries than they saved (a
  // real level's classic map took three times the processor time), so a
  // dialect keeps them only when it formats alone.
  virtual void Prepare(bool helpers_format_blocks) = 0;

  // The world's pairs: what its block begins with, and which of the level's
  // own world pairs give way to it.
  virtual const char* WorldPairsFirst() const { return ""; }
  virtual bool DropsWorldPair(const char* key) const;

  // One side line: the three points, then the texture part, then the line
  // end. Returns false when the dialect could only approximate the side's
  // projection.
  virtual bool AppendSide(MapLine& line, const SideToWrite& side) = 0;

  // One side line of a generated origin brush, on plane moved by origin.
  virtual void AppendOriginSide(MapLine& line, const LevelPlane& plane, const Vec3& origin) = 0;

  // One side line of a generated world brush on plane, with surface and
  // the base axes of the plane at scale 1.
  virtual void AppendGeneratedSide(MapLine& line, const LevelPlane& plane, const GeneratedSurface& surface) = 0;

  // After the last block, with the sides AppendSide could only approximate.
  virtual void Finish(int32_t sides_not_held) { (void)sides_not_held; }
};

// A fresh writer for dialect, which has prepared nothing yet.
std::unique_ptr<DialectWriter> MakeDialectWriter(const MapDialect& dialect);
