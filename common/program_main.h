// The entry both programs share: the arguments as UTF-8 on every host, and the
// one place a fatal stop ends, once its message is printed and everything on
// the way has unwound, as the program's exit status.
#pragma once

#include <string>
#include <vector>

using ProgramBody = int (*)(const std::vector<std::string>& arguments);

int RunProgramBody(ProgramBody body, const std::vector<std::string>& arguments);

// Defines the process entry for body: wmain on Windows, whose wide arguments
// hold any name where the narrow ones hold only the ANSI code page.
#ifdef _WIN32
#include "common/native_path.h"
#define DEFINE_PROGRAM_MAIN(body) \
  int wmain(int argc, wchar_t** argv) { return RunProgramBody(body, Utf8Arguments(argc, argv)); }
#else
#define DEFINE_PROGRAM_MAIN(body) \
  int main(int argc, char** argv) { return RunProgramBody(body, std::vector<std::string>(argv, argv + argc)); }
#endif
