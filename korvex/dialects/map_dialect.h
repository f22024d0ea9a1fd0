// The dialects of map source the decompiler writes, listed once: the command
// line, the help text, the manual page's check and the tests all read this
// list. classic is the historic text that stored maps and the scripts that
// diff them rely on; standard and valve220 are what editors and compilers
// read back: exact points in spaced parentheses, and texture fields a
// compiler turns back into the stored rows.
#pragma once

#include <array>
#include <string>
#include <string_view>

enum class MapDialect { kClassic, kStandard, kValve220 };

struct MapDialectName {
  MapDialect dialect;
  const char* name;  // as --format takes it
  // Written for compilers to read back: brush sides that would make a
  // compiler's clipping throw away pieces of a brush are left out, skip and
  // hint sides come after a brush's others, and the seal fillers can be
  // added. Otherwise every stored side is written, in stored order.
  bool for_compilers;
};

// In the order the help text lists them; the first is the default. A
// dialect's writer is made in dialect_writer.cc, and the manual page lists
// every name here.
inline constexpr auto kMapDialects = std::to_array<MapDialectName>({
    {MapDialect::kClassic, "classic", false},
    {MapDialect::kStandard, "standard", true},
    {MapDialect::kValve220, "valve220", true},
});

inline constexpr MapDialect kDefaultMapDialect = kMapDialects[0].dialect;

// A listed name, exactly; false for any other, with *dialect unchanged.
bool MapDialectFromName(std::string_view name, MapDialect* dialect);

const char* NameOfMapDialect(MapDialect dialect);

// "classic, standard and valve220": every name, for the message that
// refuses an unknown one.
std::string AllMapDialectNames();

// "classic (the default), standard or valve220": the choices, for the help.
std::string MapDialectChoices();

// Whether dialect is written for compilers to read back.
bool IsForCompilers(MapDialect dialect);

// "--format standard or --format valve220": the options that choose a
// dialect written for compilers, for the message that refuses --seal.
std::string ForCompilersFormatOptions();
