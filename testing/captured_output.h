// Captures what code run in this process writes, through a temporary file:
// standard output and standard error, or a stream handed to the code to
// write an output to. A fatal stop is a ProgramStop thrown to the caller, so
// code that must stop runs here too, with no second process.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// What body printed on standard output; a stop inside body is passed on once
// standard output is back in place.
std::string StdoutOf(const std::function<void()>& body);

// What body printed on standard output before it stopped. Returning instead
// of stopping, or stopping with another status, fails the current test.
std::string StdoutOfStop(const std::function<void()>& body, int expected_status = 1);

// What body printed on standard output and on standard error, and its exit
// status as a program's would be: the status of the stop that ended it, or 0
// when it returned.
struct CapturedRun {
  int exit_status = 0;
  std::string output;
  std::string error_output;
};
CapturedRun CapturedRunOf(const std::function<void()>& body);

// What body wrote to the stream it is handed, a temporary file.
std::string TextWrittenTo(const std::function<void(std::FILE* stream)>& body);
