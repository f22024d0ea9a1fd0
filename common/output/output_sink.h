// The write end of an output, which the run hands to the writers: they put
// the output's bytes through it in order and nothing else, while the run
// holds the output itself and alone opens, finishes or discards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class OutputFile;

class OutputSink {
 public:
  // A sink on a stream that no output owns, such as the file a test captures
  // text in: a failed write there ends the run with "File write failure".
  explicit OutputSink(std::FILE* stream) : stream_(stream) {}

  // Buffered; a write that fails shows when the output is finished.
  void Write(const void* bytes, size_t length) { std::fwrite(bytes, 1, length, stream_); }
  // Ends the run at once when not every byte could be written.
  void WriteExactly(const void* bytes, int32_t count);
  // Hands what is buffered to the system; a failure ends the run.
  void Flush();
  // Where the next byte goes, counted from the output's start.
  int64_t Position() const { return std::ftell(stream_); }
  // Moves back to the first byte; false, with errno set, where the stream
  // cannot seek.
  bool SeekToStart() { return std::fseek(stream_, 0, SEEK_SET) == 0; }
  // The buffer the stream uses until the output ends, for writers of many
  // small pieces; given before the first write.
  void SetBuffer(char* buffer, size_t size) { std::setvbuf(stream_, buffer, _IOFBF, size); }
  // See OutputFile::StartWriteback; nothing for a stream no output owns.
  void StartWriteback();
  // What a failed write ends the run with (see OutputFile::FailWrite).
  [[noreturn]] void FailWrite() const;

 private:
  friend class OutputFile;
  OutputSink(std::FILE* stream, OutputFile* output) : stream_(stream), output_(output) {}

  std::FILE* stream_;
  OutputFile* output_ = nullptr;
};
