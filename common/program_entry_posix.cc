// The process entry on POSIX hosts, whose arguments are already UTF-8.
#include <string>
#include <vector>

#include "common/program_main.h"

int main(int argc, char** argv) { return ProgramMain(std::vector<std::string>(argv, argv + argc)); }
