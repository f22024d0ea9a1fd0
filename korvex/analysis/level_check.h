// Checks the references that the map writer follows from brushes to sides and
// from sides to planes and texture projections, so that a level that would
// send it outside its tables stops before the map file is created.
#pragma once

// Every brush's side range must lie within the brush sides, every side's
// plane within the planes, and every side's texinfo must be -1 or within the
// texinfo records; the first that does not ends the run naming the brush, the
// side and the bad index.
void CheckLevelReferences();
