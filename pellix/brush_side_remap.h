// Points every brush side at the leading texinfo record of its class, which
// is what removes the per-side texture names and alignment from a level.
#pragma once

// Uses texinfo_representative from MergeTexinfos. A side whose texinfo lies
// outside the texinfo table (-1 for none, or past its capacity) is left as it
// is; one past num_texinfo but inside the table goes to record 0.
void RemapBrushSides();
