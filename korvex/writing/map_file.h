// The map source output: the run plans it when it starts and opens it here
// once the level has passed its checks, with a buffer that sends a large map
// out in few, large writes. One map is open at a time.
#pragma once

class OutputFile;
class OutputSink;

// The mode a map output is planned in: text, so that on Windows its lines
// end in CR LF.
inline constexpr char kMapFileMode[] = "wt";

// Opens output and gives the sink the map writer writes through; a failure
// to open ends the run with "Error opening ...".
OutputSink& OpenMapFile(OutputFile& output);
