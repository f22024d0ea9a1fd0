// Everything one pellix run leaves in the process, returned to its state at
// process start in one call, for harnesses and tests that protect many levels
// in one process.
#pragma once

// Clears the level tables (with the bytes kept from after the last lump) and
// the texinfo classes, and shows messages on standard output again.
void ResetPellixRun();
