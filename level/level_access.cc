/*
 * Words the fatal messages for failed index checks. Both functions are declared noreturn, so they
 * rely on FatalError never coming back; indices are widened to match %lld.
 */
#include "level/level_access.h"

#include "common/fatal_error.h"

void StopOutsideTable(const char* caller, const char* record, int64_t index, int32_t count, const char* records) {
  FatalError("%s: %s %lld is outside the level's %i %s", caller, record, static_cast<long long>(index), count,
             records);
}

void StopOutsideTexinfoSlots(const char* caller, int64_t index) {
  FatalError("%s: texinfo %lld is outside the texinfo table's %i slots", caller, static_cast<long long>(index),
             MAX_MAP_TEXINFO);
}
