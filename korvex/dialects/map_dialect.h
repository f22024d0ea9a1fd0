// The dialects of map source the decompiler writes. Each is described once,
// in the file of its writer (classic_dialect.cc, standard_dialect.cc,
// valve220_dialect.cc), and listed once, in map_dialect.cc: the command line,
// the help text, the messages, the tests and the benchmark take their lists
// from there. classic is the historic text that stored maps and the scripts
// that diff them rely on; standard and valve220 are what editors and
// compilers read back.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

class DialectWriter;

// What the rest of the program knows of one dialect; a value, copied freely.
struct MapDialect {
  const char* name;  // as --format takes it
  // Written for compilers to read back: brush sides that would make a
  // compiler's clipping throw away pieces of a brush are left out, skip and
  // hint sides come after a brush's others, and the seal fillers can be
  // added. Otherwise every stored side is written, in stored order.
  bool for_compilers;
  // Every stored texture projection comes through as it is. A dialect for
  // compilers without it writes some as their closest fit, counts them and
  // names the dialects that hold them all.
  bool holds_every_projection;
  // A fresh writer for the dialect, which has prepared nothing yet.
  std::unique_ptr<DialectWriter> (*make_writer)();
};

// Every dialect, in the order the help text lists them; the first is the
// default.
std::span<const MapDialect* const> MapDialects();

const MapDialect& DefaultMapDialect();

// The listed dialect of exactly that name, or nullptr for any other name.
const MapDialect* MapDialectNamed(std::string_view name);

// "classic, standard and valve220": every name, for the message that
// refuses an unknown one.
std::string AllMapDialectNames();

// "classic (the default), standard or valve220": the choices, for the help.
std::string MapDialectChoices();

// Whether dialect is written for compilers to read back.
bool IsForCompilers(const MapDialect& dialect);

// "--format standard or --format valve220": the options that choose a
// dialect written for compilers, for the message that refuses --seal.
std::string ForCompilersFormatOptions();

// "--format valve220": the options that choose a dialect holding every
// projection, for the warning of a dialect that could not hold some.
std::string EveryProjectionFormatOptions();
