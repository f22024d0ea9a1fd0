#include "common/standard_output.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include "common/windows_api.h"
#endif

#include "common/fatal_error.h"

namespace {

std::FILE* scratch = nullptr;
bool binary = false;

void DiscardScratch() {
  if (scratch != nullptr) std::fclose(scratch);
  scratch = nullptr;
}

#ifdef _WIN32
// The C runtime's own temporary files go to the root of the drive, where a
// user may not write; the user's temporary folder takes them instead. The
// file goes away when it is closed.
std::FILE* OpenScratch() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"kvx", 0, name) == 0) return nullptr;
  std::FILE* stream = _wfopen(name, L"w+bTD");
  if (stream == nullptr) DeleteFileW(name);
  return stream;
}

// A map goes through the text-mode stream as it would to a file, with CR LF
// line ends; a level must pass unchanged.
void PrepareStandardOutput() {
  if (binary) _setmode(_fileno(stdout), _O_BINARY);
}
#else
std::FILE* OpenScratch() { return std::tmpfile(); }
void PrepareStandardOutput() {}
#endif

bool CopyScratchToStandardOutput() {
  if (std::fflush(scratch) != 0 || std::ferror(scratch) || std::fseek(scratch, 0, SEEK_SET) != 0) return false;
  std::fflush(stdout);
  PrepareStandardOutput();
  char block[1 << 16];
  size_t count;
  while ((count = std::fread(block, 1, sizeof block, scratch)) > 0) {
    if (std::fwrite(block, 1, count, stdout) != count) return false;
  }
  return !std::ferror(scratch) && std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace

bool IsStandardOutputName(const char* path) { return std::strcmp(path, "-") == 0; }

std::FILE* BeginStandardOutput(const char* mode) {
  binary = std::strchr(mode, 'b') != nullptr;
  scratch = OpenScratch();
  if (scratch == nullptr) FatalError("Error opening -: %s", std::strerror(errno));
  SetFatalCleanup(DiscardScratch);
  return scratch;
}

bool IsStandardOutputStream(std::FILE* stream) { return stream != nullptr && stream == scratch; }

void FinishStandardOutput(std::FILE* stream) {
  (void)stream;
  bool copied = CopyScratchToStandardOutput();
  DiscardScratch();
  SetFatalCleanup(nullptr);
  if (!copied) FatalError("File write failure");
}
