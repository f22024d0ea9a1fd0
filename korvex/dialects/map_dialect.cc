#include "korvex/dialects/map_dialect.h"

#include <vector>

// Each dialect's description is defined beside its writer. A new dialect is
// its file and one line in each of these two lists.
extern const MapDialect kClassicDialect;
extern const MapDialect kStandardDialect;
extern const MapDialect kValve220Dialect;

namespace {

constexpr const MapDialect* kListed[] = {
    &kClassicDialect,
    &kStandardDialect,
    &kValve220Dialect,
};

// "a", "a and b", "a, b and c": the texts joined as a sentence.
std::string Joined(const std::vector<std::string>& texts, const char* last_joint) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) joined += i + 1 == texts.size() ? last_joint : ", ";
    joined += texts[i];
  }
  return joined;
}

// "--format a or --format b": the options that choose the dialects that
// have the property.
std::string FormatOptionsOf(bool MapDialect::*property) {
  std::vector<std::string> options;
  for (const MapDialect* dialect : kListed) {
    if (dialect->*property) options.push_back(std::string("--format ") + dialect->name);
  }
  return Joined(options, " or ");
}

}  // namespace

std::span<const MapDialect* const> MapDialects() { return kListed; }

const MapDialect& DefaultMapDialect() { return *kListed[0]; }

const MapDialect* MapDialectNamed(std::string_view name) {
  for (const MapDialect* dialect : kListed) {
    if (name == dialect->name) return dialect;
  }
  return nullptr;
}

std::string AllMapDialectNames() {
  std::vector<std::string> names;
  for (const MapDialect* dialect : kListed) names.push_back(dialect->name);
  return Joined(names, " and ");
}

std::string MapDialectChoices() {
  std::vector<std::string> choices;
  for (const MapDialect* dialect : kListed) choices.push_back(dialect->name);
  choices[0] += " (the default)";
  return Joined(choices, " or ");
}

bool IsForCompilers(const MapDialect& dialect) { return dialect.for_compilers; }

std::string ForCompilersFormatOptions() { return FormatOptionsOf(&MapDialect::for_compilers); }

std::string EveryProjectionFormatOptions() { return FormatOptionsOf(&MapDialect::holds_every_projection); }
