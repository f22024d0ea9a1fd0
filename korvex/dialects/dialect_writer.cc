#include "korvex/dialects/dialect_writer.h"

#include <cstring>

std::unique_ptr<DialectWriter> MakeClassicDialect();
std::unique_ptr<DialectWriter> MakeStandardDialect();
std::unique_ptr<DialectWriter> MakeValve220Dialect();

namespace {

struct DialectMaker {
  MapDialect dialect;
  std::unique_ptr<DialectWriter> (*make)();
};

constexpr DialectMaker kMakers[] = {
    {MapDialect::kClassic, MakeClassicDialect},
    {MapDialect::kStandard, MakeStandardDialect},
    {MapDialect::kValve220, MakeValve220Dialect},
};
static_assert(std::size(kMakers) == kMapDialects.size(), "every listed dialect has a writer");

}  // namespace

bool DialectWriter::DropsWorldPair(const char*) const { return false; }

std::unique_ptr<DialectWriter> MakeDialectWriter(MapDialect dialect) {
  for (const DialectMaker& maker : kMakers) {
    if (maker.dialect == dialect) return maker.make();
  }
  return MakeClassicDialect();
}
