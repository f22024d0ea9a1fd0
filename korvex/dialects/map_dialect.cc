#include "korvex/dialects/map_dialect.h"

#include <vector>

namespace {

// "a", "a and b", "a, b and c": the names joined as a sentence, the first
// one followed by first_suffix.
std::string JoinedNames(const char* first_suffix, const char* last_joint) {
  std::string text;
  for (size_t i = 0; i < kMapDialects.size(); ++i) {
    if (i > 0) text += i + 1 == kMapDialects.size() ? last_joint : ", ";
    text += kMapDialects[i].name;
    if (i == 0) text += first_suffix;
  }
  return text;
}

}  // namespace

bool MapDialectFromName(std::string_view name, MapDialect* dialect) {
  for (const MapDialectName& listed : kMapDialects) {
    if (name == listed.name) {
      *dialect = listed.dialect;
      return true;
    }
  }
  return false;
}

const char* NameOfMapDialect(MapDialect dialect) {
  for (const MapDialectName& listed : kMapDialects) {
    if (listed.dialect == dialect) return listed.name;
  }
  return "";
}

std::string AllMapDialectNames() { return JoinedNames("", " and "); }

std::string MapDialectChoices() { return JoinedNames(" (the default)", " or "); }

bool IsForCompilers(MapDialect dialect) {
  for (const MapDialectName& listed : kMapDialects) {
    if (listed.dialect == dialect) return listed.for_compilers;
  }
  return false;
}

std::string ForCompilersFormatOptions() {
  std::vector<const char*> names;
  for (const MapDialectName& listed : kMapDialects) {
    if (listed.for_compilers) names.push_back(listed.name);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += std::string("--format ") + names[i];
  }
  return text;
}
