// Points every brush side at the leading texinfo record of its class, which
// is what removes the per-side texture names and alignment from a level.
#pragma once

#include "pellix/texinfo_merge.h"

// A side whose texinfo lies outside the texinfo table (-1 for none, or past
// its capacity) is left as it is; one past the records but inside the table
// goes to record 0.
void RemapBrushSides(const TexinfoClasses& classes);
