#include "common/output/output_sink.h"

#include "common/fatal_error.h"
#include "common/output/atomic_output.h"

void OutputSink::WriteExactly(const void* bytes, int32_t count) {
  if (count < 0 || std::fwrite(bytes, 1, static_cast<size_t>(count), stream_) != static_cast<size_t>(count)) {
    FailWrite();
  }
}

// Buffered data reaches the file only when the stream is flushed, so a full
// disk or a device that refuses data shows up here rather than in the writes.
void OutputSink::Flush() {
  if (std::fflush(stream_) != 0) FailWrite();
}

void OutputSink::StartWriteback() {
  if (output_ != nullptr) output_->StartWriteback();
}

void OutputSink::FailWrite() const {
  if (output_ != nullptr) output_->FailWrite();
  FatalError("File write failure");
}
