// Everything one korvex run leaves in the process, returned to its state at
// process start in one call, for harnesses and tests that decompile many
// levels in one process.
#pragma once

// Clears the level tables, the entity table, the tokenizer, brush ownership,
// the map writer and the windings, releasing what a stopped run still held,
// and shows messages on standard output again.
void ResetKorvexRun();
