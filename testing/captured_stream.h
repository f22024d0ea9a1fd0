// Points a process-wide output stream at a temporary file while some code
// runs, and returns the text it wrote there.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

std::string TextWrittenTo(std::FILE*& stream, const std::function<void()>& body);
