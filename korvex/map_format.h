// The dialects of map source the decompiler writes. classic is the historic
// text that stored maps and the scripts that diff them rely on; standard and
// valve220 are what editors and compilers read back: exact points in spaced
// parentheses, and texture fields a compiler turns back into the stored rows.
#pragma once

#include <string_view>

enum class MapFormat { kClassic, kStandard, kValve220 };

// "classic", "standard" or "valve220"; false for any other name, with
// *format unchanged.
bool MapFormatFromName(std::string_view name, MapFormat* format);
