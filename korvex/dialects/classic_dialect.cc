// The classic dialect: the historic side line, "(%g %g %g) " points snapped
// to integers and the designer's texture fields recovered from the stored
// projection.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "korvex/dialects/dialect_writer.h"
#include "korvex/dialects/map_line.h"
#include "korvex/dialects/plane_points_cache.h"
#include "korvex/dialects/side_points.h"
#include "korvex/dialects/side_texture.h"
#include "level/level_tables.h"

namespace {

// The records the level's sides name: the texinfo slots from 0 to the
// largest named.
int32_t NamedTexinfoSlots() {
  int32_t largest = 0;
  for (int32_t s = 0; s < num_brush_sides; ++s) largest = std::max<int32_t>(largest, brushsides[s].texinfo);
  return largest + 1;
}

void MakeSnappedPoints(MapLine& points, const LevelPlane& plane, double (&numbers)[3]) {
  const Vec3 no_origin = {0, 0, 0};
  AppendSidePoints(points, &plane, &no_origin);
  numbers[0] = numbers[1] = numbers[2] = 0;
}

class ClassicDialect final : public DialectWriter {
 public:
  // Formatting alone, the dialect keeps each side's recovered texture
  // fields and the points of each plane that several sides name.
  void Prepare(bool helpers_format_blocks) override {
    if (helpers_format_blocks) return;
    points_.Prepare();
    fields_.Prepare(NamedTexinfoSlots());
  }

  bool AppendSide(MapLine& line, const SideToWrite& side) override {
    if (HasNoOrigin(*side.origin)) {
      double unused[3];
      points_.AppendPoints(line, side.plane_index, *side.plane, unused);
    } else {
      AppendSidePoints(line, side.plane, side.origin);
    }
    AppendSideTexture(line, side.texinfo_index, side.contents, side.plane_index, &fields_);
    return true;
  }

  // The whole texture part of the side: texture name, offsets 0 and 0,
  // rotation 0, scales 1 and 1.
  void AppendOriginSide(MapLine& line, const LevelPlane& plane, const Vec3& origin) override {
    AppendSidePoints(line, &plane, &origin);
    line.Text("e1u1/origin 0 0 0 1 1\n", 22);
  }

  // The command line offers generated world brushes only in the dialects
  // compilers read back; here they take the historic points and the
  // surface written out in full.
  void AppendGeneratedSide(MapLine& line, const LevelPlane& plane, const GeneratedSurface& surface) override {
    const Vec3 no_origin = {0, 0, 0};
    AppendSidePoints(line, &plane, &no_origin);
    char tail[64];
    int length = std::snprintf(tail, sizeof tail, " 0 0 0 1 1 %d %d 0\n", surface.contents, surface.flags);
    line.Text(surface.texture, std::strlen(surface.texture));
    line.Text(tail, static_cast<size_t>(length));
  }

 private:
  PlanePointsCache points_{MakeSnappedPoints};
  SideFieldsCache fields_;
};

std::unique_ptr<DialectWriter> MakeClassicWriter() { return std::make_unique<ClassicDialect>(); }

}  // namespace

// The default: every stored side, with the texture fields the historic rules
// recover, which are not what a compiler rebuilds the stored rows from.
extern const MapDialect kClassicDialect;
constinit const MapDialect kClassicDialect = {
    .name = "classic", .for_compilers = false, .holds_every_projection = false, .make_writer = MakeClassicWriter};
