// Writes the process-wide level tables to a level file: the lumps in the
// writer's own fixed order, each at a four-byte boundary, and the lump
// directory filled in last by writing the header a second time.
#pragma once

class OutputFile;

// Writes the tables into output, a binary output the caller planned and
// finishes: the finished file takes the target's place only then, so a run
// that stops before leaves the target as it was. The output is opened only
// once the tables are in file byte order and known to fit in a level file,
// so a level refused on the way leaves no trace. The tables must hold host
// byte order and are left in file byte order; any failure ends the run with
// a message that names the output as given.
void WriteBSPFile(OutputFile& output);

// The same with the byte-order conversions of Order (see level_byte_order.h),
// so that a little-endian host can run the big-endian path.
template <typename Order>
void WriteBSPFileWith(OutputFile& output);
