// Where map text goes: to map_file, or, on a thread that formats brush
// blocks ahead of the writer, into that thread's block of text, which the
// writer later puts in the map in brush order.
#pragma once

#include <cstddef>
#include <vector>

// Appends to the text this thread is diverted to, or writes to map_file.
void WriteMapText(const char* bytes, size_t length);

template <size_t N>
void WriteMapLiteral(const char (&text)[N]) {
  WriteMapText(text, N - 1);
}

// While one is alive, this thread's map text is appended to text instead.
class DivertMapText {
 public:
  explicit DivertMapText(std::vector<char>& text);
  ~DivertMapText();
  DivertMapText(const DivertMapText&) = delete;
  DivertMapText& operator=(const DivertMapText&) = delete;

 private:
  std::vector<char>* was_diverted_to_;
};
