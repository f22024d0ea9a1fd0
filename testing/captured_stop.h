// Runs code that must end the process (a fatal stop) in a child process and
// returns what it printed on standard output, checking its exit status.
#pragma once

#include <functional>
#include <string>

std::string StdoutOfStop(const std::function<void()>& body, int expected_status = 1);
