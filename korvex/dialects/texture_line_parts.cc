/*
 * Appends the texture name and the optional surface numbers to a side line, leaving the line open.
 */
#include "korvex/dialects/texture_line_parts.h"

#include <cstring>
#include <initializer_list>

void AppendTextureName(MapLine& line, const LevelTexInfo& projection) {
  const char* name = projection.texture_name;
  const void* terminator = std::memchr(name, '\0', sizeof projection.texture_name);
  line.Text(name, terminator != nullptr ? static_cast<const char*>(terminator) - name : sizeof projection.texture_name);
}

void AppendSurfaceFields(MapLine& line, int32_t contents, const LevelTexInfo& projection) {
  // One differing value brings out all three: contents 1 with flags 4 and value 0 gives " 1 4 0".
  if (contents == 1 && projection.surface_flags == 0 && projection.surface_value == 0) return;
  for (int32_t value : {contents, projection.surface_flags, projection.surface_value}) {
    line.Char(' ');
    line.Integer(value);
  }
}
