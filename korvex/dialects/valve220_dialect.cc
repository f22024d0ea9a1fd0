// The valve220 dialect: exact points and the two projection rows themselves,
// so every stored projection comes through; the world says "mapversion" 220
// first so that a compiler reads the rows.
#include <cstring>

#include "korvex/dialects/dialect_writer.h"
#include "korvex/dialects/exact_side_points.h"
#include "korvex/dialects/map_line.h"
#include "korvex/dialects/plane_points_cache.h"
#include "korvex/dialects/valve220_texture.h"

namespace {

void MakeExactPoints(MapLine& points, const LevelPlane& plane, double (&numbers)[3]) {
  const Vec3 no_origin = {0, 0, 0};
  AppendExactSidePoints(points, ExactSidePointsOf(&plane, &no_origin));
  numbers[0] = numbers[1] = numbers[2] = 0;
}

class Valve220Dialect final : public DialectWriter {
 public:
  ~Valve220Dialect() override { ReleaseValve220RecordTexts(record_texts_); }

  // The record texts are made here, on the writing thread, so that sides
  // formatted on helper threads share them without allocating; the points
  // of shared planes are kept only when the dialect formats alone.
  void Prepare(bool helpers_format_blocks) override {
    record_texts_ = PrepareValve220RecordTexts();
    if (!helpers_format_blocks) points_.Prepare();
  }

  const char* WorldPairsFirst() const override { return "\"mapversion\" \"220\"\n"; }
  bool DropsWorldPair(const char* key) const override { return std::strcmp(key, "mapversion") == 0; }

  bool AppendSide(MapLine& line, const SideToWrite& side) override {
    if (HasNoOrigin(*side.origin)) {
      double unused[3];
      points_.AppendPoints(line, side.plane_index, *side.plane, unused);
    } else {
      AppendExactSidePoints(line, ExactSidePointsOf(side.plane, side.origin));
    }
    AppendValve220SideTexture(line, side.texinfo_index, side.contents, side.plane_index, *side.origin,
                              record_texts_);
    return true;
  }

  void AppendOriginSide(MapLine& line, const LevelPlane& plane, const Vec3& origin) override {
    AppendExactSidePoints(line, ExactSidePointsOf(&plane, &origin));
    AppendValve220OriginTexture(line, plane);
  }

  void AppendGeneratedSide(MapLine& line, const LevelPlane& plane, const GeneratedSurface& surface) override {
    const Vec3 no_origin = {0, 0, 0};
    AppendExactSidePoints(line, ExactSidePointsOf(&plane, &no_origin));
    AppendValve220GeneratedTexture(line, plane, surface.texture, surface.contents, surface.flags);
  }

 private:
  Valve220RecordText* record_texts_ = nullptr;
  PlanePointsCache points_{MakeExactPoints};
};

std::unique_ptr<DialectWriter> MakeValve220Writer() { return std::make_unique<Valve220Dialect>(); }

}  // namespace

extern const MapDialect kValve220Dialect;
constinit const MapDialect kValve220Dialect = {
    .name = "valve220", .for_compilers = true, .holds_every_projection = true, .make_writer = MakeValve220Writer};
