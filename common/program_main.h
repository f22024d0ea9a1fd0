// The entry both programs share: the arguments as UTF-8 on every host, and the
// one place a fatal stop ends, once its message is printed and everything on
// the way has unwound, as the program's exit status.
#pragma once

#include <string>
#include <vector>

using ProgramBody = int (*)(const std::vector<std::string>& arguments);

int RunProgramBody(ProgramBody body, const std::vector<std::string>& arguments);

// The program's own entry, which its main.cc defines with
// DEFINE_PROGRAM_MAIN. The process entry calls it with the arguments as
// UTF-8: main on POSIX hosts (program_entry_posix.cc), wmain on Windows
// (program_entry_windows.cc), whose wide arguments hold any name where the
// narrow ones hold only the ANSI code page. The programs link the entry
// (the program_entry library); tests and fuzz targets bring their own.
int ProgramMain(const std::vector<std::string>& arguments);

#define DEFINE_PROGRAM_MAIN(body) \
  int ProgramMain(const std::vector<std::string>& arguments) { return RunProgramBody(body, arguments); }
