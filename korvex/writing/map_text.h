// Where map text goes: to the map output that the writing thread was handed,
// or, on a thread that formats brush blocks ahead of the writer, into that
// thread's block of text, which the writer later puts in the map in brush
// order. Each thread has its own destination, so the helpers never touch the
// output.
#pragma once

#include <cstddef>
#include <vector>

class OutputSink;

// Appends to the text this thread is diverted to, or writes to this thread's
// map output; one of the two is set (below) on any thread that writes map
// text.
void WriteMapText(const char* bytes, size_t length);

template <size_t N>
void WriteMapLiteral(const char (&text)[N]) {
  WriteMapText(text, N - 1);
}

// While one is alive, this thread's map text goes to map, and the output's
// disk writes are started every megabyte or so, so that the sync that
// completes the map waits for little.
class SendMapTextTo {
 public:
  explicit SendMapTextTo(OutputSink& map);
  ~SendMapTextTo();
  SendMapTextTo(const SendMapTextTo&) = delete;
  SendMapTextTo& operator=(const SendMapTextTo&) = delete;

 private:
  OutputSink* was_sent_to_;
  size_t was_since_writeback_;
};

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
