// The process entry on Windows: wmain, linked with -municode, receives the
// arguments as UTF-16.
#include "common/program_main.h"
#include "common/utf16_names.h"

int wmain(int argc, wchar_t** argv) { return ProgramMain(Utf8Arguments(argc, argv)); }
