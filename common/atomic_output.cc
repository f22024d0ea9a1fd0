#include "common/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "common/fatal_error.h"
#include "common/native_path.h"
#include "common/standard_output.h"

namespace fs = std::filesystem;

namespace {

struct PendingOutput {
  std::FILE* stream = nullptr;
  std::string temporary_path;  // empty when the target is written directly
  std::string target_path;     // with symbolic links followed
};
PendingOutput pending;

void DiscardPendingOutput() {
  if (pending.stream != nullptr) std::fclose(pending.stream);
  if (!pending.temporary_path.empty()) RemoveNativeFile(pending.temporary_path.c_str());
  pending = PendingOutput{};
}

// A target that is a symbolic link is replaced where the link points, so that
// the link itself stays.
fs::path FollowLinks(fs::path target) {
  std::error_code error;
  for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hop) {
    fs::path link = fs::read_symlink(target, error);
    if (error) break;
    target = link.is_absolute() ? link : target.parent_path() / link;
  }
  return target;
}

#ifdef _WIN32
int CreateExclusive(const std::string& path, bool text) {
  return _wopen(WideFromUtf8(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | (text ? _O_TEXT : _O_BINARY),
                _S_IREAD | _S_IWRITE);
}
int ProcessNumber() { return _getpid(); }
void CloseDescriptor(int descriptor) { _close(descriptor); }
int SyncToDisk(int descriptor) { return _commit(descriptor); }
void CopyPermissions(int, const fs::path&) {}

// The move replaces an existing target in one step and returns only once it
// is on disk.
bool ReplaceTarget(const std::string& temporary, const std::string& target) {
  return MoveFileExW(WideFromUtf8(temporary).c_str(), WideFromUtf8(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
// A new file gets 0666 less the umask, as a plain open for writing would.
int CreateExclusive(const std::string& path, bool) {
  return open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
}
int ProcessNumber() { return getpid(); }
void CloseDescriptor(int descriptor) { close(descriptor); }
int SyncToDisk(int descriptor) { return fsync(descriptor); }

// Replacing a file keeps its permission bits.
void CopyPermissions(int descriptor, const fs::path& target) {
  struct stat status;
  if (stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) fchmod(descriptor, status.st_mode & 07777);
}

// The rename is only durable once the directory entry is on disk too.
void SyncDirectory(const fs::path& directory) {
  int descriptor = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return;
  fsync(descriptor);
  close(descriptor);
}

bool ReplaceTarget(const std::string& temporary, const std::string& target) {
  std::error_code error;
  fs::rename(temporary, target, error);
  if (error) return false;
  SyncDirectory(fs::path(target).parent_path());
  return true;
}
#endif

bool IsSpecialFile(const fs::path& target) {
  std::error_code error;
  fs::file_status status = fs::status(target, error);
  return !error && fs::exists(status) && !fs::is_regular_file(status);
}

std::FILE* BeginDirectOutput(const char* path, const char* mode) {
  std::FILE* stream = OpenNativeFile(path, mode);
  if (stream == nullptr) FatalError("Error opening %s: %s", path, std::strerror(errno));
  pending = PendingOutput{stream, "", path};
  SetFatalCleanup(DiscardPendingOutput);
  return stream;
}

}  // namespace

std::FILE* BeginOutput(const char* path, const char* mode) {
  if (IsStandardOutputName(path)) return BeginStandardOutput(mode);
  fs::path target = FollowLinks(PathFromUtf8(path));
  if (IsSpecialFile(target)) return BeginDirectOutput(path, mode);
  bool text = std::strchr(mode, 't') != nullptr;
  fs::path directory = target.parent_path();
  std::string stem(".");
  stem.append(Utf8FromPath(target.filename())).append(".partial-").append(std::to_string(ProcessNumber()));
  int descriptor = -1;
  std::string temporary;
  for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
    temporary = Utf8FromPath(directory / PathFromUtf8(stem + "-" + std::to_string(attempt)));
    descriptor = CreateExclusive(temporary, text);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) FatalError("Error opening %s: %s", path, std::strerror(errno));
  CopyPermissions(descriptor, target);
  std::FILE* stream = fdopen(descriptor, text ? "w" : "wb");
  if (stream == nullptr) {
    int reason = errno;
    CloseDescriptor(descriptor);
    RemoveNativeFile(temporary.c_str());
    FatalError("Error opening %s: %s", path, std::strerror(reason));
  }
  pending = PendingOutput{stream, temporary, Utf8FromPath(target)};
  SetFatalCleanup(DiscardPendingOutput);
  return stream;
}

void FinishOutput(std::FILE* stream) {
  if (IsStandardOutputStream(stream)) return FinishStandardOutput(stream);
  bool direct = pending.temporary_path.empty();
  bool written = stream == pending.stream && std::fflush(stream) == 0 && !std::ferror(stream) &&
                 (direct || SyncToDisk(fileno(stream)) == 0);
  pending.stream = nullptr;
  bool closed = std::fclose(stream) == 0;
  if (!written || !closed) FatalError("File write failure");
  if (direct) {
    pending = PendingOutput{};
    SetFatalCleanup(nullptr);
    return;
  }
  if (!ReplaceTarget(pending.temporary_path, pending.target_path)) FatalError("File write failure");
  pending = PendingOutput{};
  SetFatalCleanup(nullptr);
}
