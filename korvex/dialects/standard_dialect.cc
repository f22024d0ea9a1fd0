// The standard dialect: exact points, and the offsets, rotation and scales
// from which a compiler's standard projection rebuilds the stored rows. Some
// projections it can only approximate; the run counts them.
#include <cstdio>
#include <cstring>

#include "common/message_stream.h"
#include "korvex/dialects/dialect_writer.h"
#include "korvex/dialects/exact_side_points.h"
#include "korvex/dialects/map_line.h"
#include "korvex/dialects/plane_points_cache.h"
#include "korvex/dialects/standard_texture.h"

extern const MapDialect kStandardDialect;

namespace {

// The base axes a compiler takes are those of the plane it rebuilds.
void MakeExactPoints(MapLine& points, const LevelPlane& plane, double (&face_normal)[3]) {
  const Vec3 no_origin = {0, 0, 0};
  ExactSidePoints exact = ExactSidePointsOf(&plane, &no_origin);
  AppendExactSidePoints(points, exact);
  CompilerNormalOf(exact, face_normal);
}

class StandardDialect final : public DialectWriter {
 public:
  void Prepare(bool helpers_format_blocks) override {
    if (!helpers_format_blocks) points_.Prepare();
  }

  // The world's "mapversion" tells a compiler which dialect its sides are
  // in; this one has none.
  bool DropsWorldPair(const char* key) const override { return std::strcmp(key, "mapversion") == 0; }

  bool AppendSide(MapLine& line, const SideToWrite& side) override {
    double face_normal[3];
    if (HasNoOrigin(*side.origin)) {
      points_.AppendPoints(line, side.plane_index, *side.plane, face_normal);
    } else {
      ExactSidePoints points = ExactSidePointsOf(side.plane, side.origin);
      AppendExactSidePoints(line, points);
      CompilerNormalOf(points, face_normal);
    }
    return AppendStandardSideTexture(line, side.texinfo_index, side.contents, face_normal, *side.origin);
  }

  void AppendOriginSide(MapLine& line, const LevelPlane& plane, const Vec3& origin) override {
    AppendExactSidePoints(line, ExactSidePointsOf(&plane, &origin));
    AppendStandardOriginTexture(line);
  }

  void AppendGeneratedSide(MapLine& line, const LevelPlane& plane, const GeneratedSurface& surface) override {
    const Vec3 no_origin = {0, 0, 0};
    AppendExactSidePoints(line, ExactSidePointsOf(&plane, &no_origin));
    AppendStandardGeneratedTexture(line, surface.texture, surface.contents, surface.flags);
  }

  void Finish(int32_t sides_not_held) override {
    if (sides_not_held == 0) return;
    std::fprintf(MessageStream(), "Warning: the %s format cannot hold the texture projection of %i sides; %s can\n",
                 kStandardDialect.name, sides_not_held, EveryProjectionFormatOptions().c_str());
  }

 private:
  PlanePointsCache points_{MakeExactPoints};
};

std::unique_ptr<DialectWriter> MakeStandardWriter() { return std::make_unique<StandardDialect>(); }

}  // namespace

constinit const MapDialect kStandardDialect = {
    .name = "standard", .for_compilers = true, .holds_every_projection = false, .make_writer = MakeStandardWriter};
