#include "testing/captured_output.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "common/program_stop.h"
#include "testing/scratch_dir.h"

namespace {

#ifdef _WIN32
int DuplicateDescriptor(int descriptor) { return _dup(descriptor); }
int ReplaceDescriptor(int from, int to) { return _dup2(from, to); }
void CloseDescriptor(int descriptor) { _close(descriptor); }
#else
int DuplicateDescriptor(int descriptor) { return dup(descriptor); }
int ReplaceDescriptor(int from, int to) { return dup2(from, to); }
void CloseDescriptor(int descriptor) { close(descriptor); }
#endif

// The folder that holds this process's capture files, made once: a folder
// per capture costs too much under Wine, where a test may capture hundreds.
const ScratchDir& CaptureFolder() {
  static const ScratchDir folder;
  return folder;
}

// A binary file, so that text reads back as it was written on every host,
// removed when done. The Windows runtime's tmpfile makes its file in the root
// of the current drive, which may not take one.
class CaptureFile {
 public:
  CaptureFile() : path_(CaptureFolder().Path("captured-" + std::to_string(files_made_++))) {
    stream_ = std::fopen(path_.c_str(), "w+b");
    if (stream_ == nullptr) throw std::runtime_error("cannot make the capture file " + path_);
  }
  ~CaptureFile() {
    std::fclose(stream_);
    std::remove(path_.c_str());
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  std::FILE* stream() const { return stream_; }

  std::string Text() const {
    std::fflush(stream_);
    std::rewind(stream_);
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream_)) > 0) text.append(buffer, count);
    return text;
  }

 private:
  static inline int files_made_ = 0;
  std::string path_;
  std::FILE* stream_;
};

// A standard descriptor (1 or 2, behind stream) points at the capture file for
// as long as this lives. The descriptor, not the stream, is moved, so that
// code printing through stdout, printf or puts all lands in the file.
class DescriptorRedirect {
 public:
  DescriptorRedirect(int descriptor, std::FILE* stream, std::FILE* capture) : descriptor_(descriptor), stream_(stream) {
    std::fflush(stream_);
    saved_ = DuplicateDescriptor(descriptor_);
    if (saved_ < 0 || ReplaceDescriptor(fileno(capture), descriptor_) < 0) {
      throw std::runtime_error("cannot redirect descriptor " + std::to_string(descriptor_));
    }
  }
  ~DescriptorRedirect() {
    std::fflush(stream_);
    ReplaceDescriptor(saved_, descriptor_);
    CloseDescriptor(saved_);
  }
  DescriptorRedirect(const DescriptorRedirect&) = delete;
  DescriptorRedirect& operator=(const DescriptorRedirect&) = delete;

 private:
  int descriptor_;
  std::FILE* stream_;
  int saved_;
};

}  // namespace

std::string StdoutOf(const std::function<void()>& body) {
  CaptureFile capture;
  {
    DescriptorRedirect redirect(1, stdout, capture.stream());
    body();
  }
  return capture.Text();
}

std::string StdoutOfStop(const std::function<void()>& body, int expected_status) {
  std::optional<int> status;
  std::string output = StdoutOf([&] {
    try {
      body();
    } catch (const ProgramStop& stop) {
      status = stop.status;
    }
  });
  if (!status.has_value()) {
    ADD_FAILURE() << "expected a stop with status " << expected_status << ", but the code returned; it printed:\n"
                  << output;
  } else {
    EXPECT_EQ(*status, expected_status) << "stop status; the code printed:\n" << output;
  }
  return output;
}

CapturedRun CapturedRunOf(const std::function<void()>& body) {
  CaptureFile output;
  CaptureFile error_output;
  CapturedRun run;
  {
    DescriptorRedirect to_output(1, stdout, output.stream());
    DescriptorRedirect to_error_output(2, stderr, error_output.stream());
    try {
      body();
    } catch (const ProgramStop& stop) {
      run.exit_status = stop.status;
    }
  }
  run.output = output.Text();
  run.error_output = error_output.Text();
  return run;
}

std::string TextWrittenTo(const std::function<void(std::FILE* stream)>& body) {
  CaptureFile capture;
  body(capture.stream());
  return capture.Text();
}
