/*
 * Swaps the caller's stream pointer for a temporary file while body runs, puts the old pointer
 * back, then flushes, rewinds and reads the file until nothing is left.
 */
#include "testing/captured_stream.h"

#include <stdexcept>

std::string TextWrittenTo(std::FILE*& stream, const std::function<void()>& body) {
  std::FILE* previous = stream;
  std::FILE* capture = std::tmpfile();
  if (capture == nullptr) throw std::runtime_error("cannot make a temporary file");
  stream = capture;
  body();
  stream = previous;
  std::fflush(capture);
  std::rewind(capture);
  std::string text;
  char buffer[4096];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, capture)) > 0) text.append(buffer, count);
  std::fclose(capture);
  return text;
}
