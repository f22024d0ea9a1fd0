/*
 * Maps a format name to its enum value by exact, case-sensitive comparison, writing *format only
 * on a match.
 */
#include "korvex/map_format.h"

bool MapFormatFromName(std::string_view name, MapFormat* format) {
  if (name == "classic") {
    *format = MapFormat::kClassic;
  } else if (name == "standard") {
    *format = MapFormat::kStandard;
  } else if (name == "valve220") {
    *format = MapFormat::kValve220;
  } else {
    return false;
  }
  return true;
}
