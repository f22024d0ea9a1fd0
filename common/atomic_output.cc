#include "common/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include "common/windows_api.h"
#else
#include <unistd.h>
#endif

#include "common/fatal_error.h"
#include "common/interrupt_cleanup.h"
#include "common/native_path.h"
#include "common/standard_output.h"

namespace fs = std::filesystem;

namespace {

enum class OutputKind {
  kDirect,       // written through an ordinary open: devices, pipes, descriptors
  kRename,       // a new file beside the target, renamed over it
  kCopyInPlace,  // a new file beside the target, then copied through the target's name
};

// What is known about the target before anything is written.
struct TargetPlan {
  OutputKind kind = OutputKind::kRename;
  bool exists = false;
  int mode = 0;  // the final permission bits of a renamed file
  bool keep_owner = false;
  long long owner = -1;
  long long group = -1;
};

struct PendingOutput {
  std::FILE* stream = nullptr;
  OutputKind kind = OutputKind::kDirect;
  std::string target_path;  // as given
  std::string temporary_path;
  TargetPlan plan;
  int target_descriptor = -1;  // in-place copy: the target opened through its name, or -1 until the end
};
PendingOutput pending;

constexpr int kNameAttempts = 100;

// Fixed length whatever the target's name, so that every name the file
// system accepts can be replaced; random, so that a second run or another
// user's file is met only by chance, and then O_EXCL turns it away.
std::string TemporaryName() {
  static std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(),
                       static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
    return std::mt19937_64(seed);
  }();
  constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".partial-";
  for (int i = 0; i < 8; ++i) name += kAlphabet[generator() % 36];
  return name;
}

std::string TemporaryPathBeside(const char* path) {
  fs::path directory = PathFromUtf8(path).parent_path();
  return Utf8FromPath(directory / TemporaryName());
}

[[noreturn]] void FailToOpen(const char* path, int error) {
  FatalError("Error opening %s: %s", path, std::strerror(error));
}

#ifdef _WIN32
// Delete sharing lets the console handler remove the file while it is open.
int CreateExclusive(const std::string& path, bool text) {
  HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD reason = GetLastError();
    errno = reason == ERROR_FILE_EXISTS || reason == ERROR_ALREADY_EXISTS ? EEXIST
            : reason == ERROR_PATH_NOT_FOUND || reason == ERROR_FILE_NOT_FOUND ? ENOENT
            : reason == ERROR_FILENAME_EXCED_RANGE ? ENAMETOOLONG
                                                   : EACCES;
    return -1;
  }
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), text ? _O_TEXT : _O_BINARY);
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}
void CloseDescriptor(int descriptor) { _close(descriptor); }
bool CloseDescriptorChecked(int descriptor) { return _close(descriptor) == 0; }
int SyncToDisk(int descriptor) { return _commit(descriptor); }
void ApplyFinalMode(int, const TargetPlan&) {}

// The move replaces an existing target in one step and returns only once it
// is on disk. The narrow names are read in the same code page as the C
// runtime's calls.
bool ReplaceTarget(const std::string& temporary, const std::string& target) {
  return MoveFileExW(WideFromUtf8(temporary).c_str(), WideFromUtf8(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool IsSpecialFile(const char* path) {
  std::error_code error;
  fs::file_status status = fs::status(PathFromUtf8(path), error);
  return !error && fs::exists(status) && !fs::is_regular_file(status);
}

// Windows keeps the link count in the file's own record, which the C
// runtime's stat does not show.
bool HasSeveralNames(const char* path) {
  HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information;
  bool several = GetFileInformationByHandle(handle, &information) != 0 && information.nNumberOfLinks > 1;
  CloseHandle(handle);
  return several;
}

// A read-only file is one an ordinary write could not open. A link, or a
// file with several names, is written through its name like on other systems.
TargetPlan PlanTarget(const char* path) {
  TargetPlan plan;
  std::error_code error;
  DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    plan.kind = OutputKind::kCopyInPlace;
  }
  if (IsSpecialFile(path)) {
    plan.kind = OutputKind::kDirect;
    return plan;
  }
  plan.exists = fs::exists(PathFromUtf8(path), error);
  if (plan.exists && _waccess(WideFromUtf8(path).c_str(), 2) != 0 && errno == EACCES) FailToOpen(path, EACCES);
  if (plan.exists && HasSeveralNames(path)) plan.kind = OutputKind::kCopyInPlace;
  return plan;
}

bool NamesAnotherProcessDescriptor(const char*) { return false; }

int OpenTargetForCopy(const char* path, bool create) {
  return _wopen(WideFromUtf8(path).c_str(), _O_WRONLY | _O_BINARY | (create ? _O_CREAT | _O_TRUNC : 0),
                _S_IREAD | _S_IWRITE);
}

// The temporary file was written in the stream's mode; its bytes, line ends
// included, are copied as they are.
bool CopyIntoTarget(int from, int to) {
  _setmode(from, _O_BINARY);
  if (_chsize_s(to, 0) != 0 || _lseeki64(from, 0, SEEK_SET) != 0 || _lseeki64(to, 0, SEEK_SET) != 0) return false;
  static char buffer[1 << 16];
  for (;;) {
    int count = _read(from, buffer, sizeof buffer);
    if (count < 0) return false;
    if (count == 0) break;
    if (_write(to, buffer, static_cast<unsigned>(count)) != count) return false;
  }
  return _commit(to) == 0;
}
#else
int CreateExclusive(const std::string& path, bool) {
  return open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
}
void CloseDescriptor(int descriptor) { close(descriptor); }
bool CloseDescriptorChecked(int descriptor) { return close(descriptor) == 0; }
int SyncToDisk(int descriptor) { return fsync(descriptor); }

// Set just before the rename, so that the file is the creator's alone until
// it is complete. The owner and group of a replaced file stay where the
// process may set them; set-user-ID and set-group-ID bits are never carried.
void ApplyFinalMode(int descriptor, const TargetPlan& plan) {
  if (plan.keep_owner && fchown(descriptor, static_cast<uid_t>(plan.owner), static_cast<gid_t>(plan.group)) != 0) {
    // Not allowed to give the file away; the group may still be one of ours.
    int group_kept = fchown(descriptor, static_cast<uid_t>(-1), static_cast<gid_t>(plan.group));
    static_cast<void>(group_kept);
  }
  fchmod(descriptor, static_cast<mode_t>(plan.mode));
}

int NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The content was synced before the rename, so after a crash the name holds
// the earlier content or the new, never a part of either. The folder is not
// synced as well: that would only make the rename itself survive a power
// cut, at the cost of a second disk flush on every run, which is most of a
// small level's run time.
bool ReplaceTarget(const std::string& temporary, const std::string& target) {
  return rename(temporary.c_str(), target.c_str()) == 0;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The folder that holds the name, with every link resolved: /dev/fd and
// /proc/self/fd both lead to /proc/PID/fd.
std::string ResolvedFolderOf(const char* path) {
  fs::path folder = fs::path(path).parent_path();
  char* resolved = realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string text(resolved);
  std::free(resolved);
  return text;
}

// /proc/PID/fd or /proc/PID/task/TID/fd; the PID when the folder is one.
std::string ProcessOfDescriptorFolder(const std::string& folder) {
  constexpr char kProc[] = "/proc/";
  if (folder.rfind(kProc, 0) != 0 || folder.size() < 3 || folder.compare(folder.size() - 3, 3, "/fd") != 0) return "";
  std::string process = folder.substr(6, folder.find('/', 6) - 6);
  return AllDigits(process) ? process : "";
}

// The descriptor of this process that the name stands for (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N and the like), or -1.
int DescriptorBehindName(const char* path) {
  std::string folder = ResolvedFolderOf(path);
  std::string name = fs::path(path).filename().string();
  if (folder == "/dev") {
    if (name == "stdin") return 0;
    if (name == "stdout") return 1;
    if (name == "stderr") return 2;
    return -1;
  }
  std::string process = ProcessOfDescriptorFolder(folder);
  if (process.empty() || process != std::to_string(getpid()) || !AllDigits(name) || name.size() > 9) return -1;
  return std::atoi(name.c_str());
}

bool NamesAnotherProcessDescriptor(const char* path) {
  return !ProcessOfDescriptorFolder(ResolvedFolderOf(path)).empty();
}

// An ordinary open through the name, so that the kernel's checks on links
// apply and a link stays a link. O_NONBLOCK keeps a pipe put there meanwhile
// from stopping the run; it changes nothing for a regular file.
int OpenTargetForCopy(const char* path, bool create) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT | O_TRUNC : 0);
  int descriptor = open(path, flags, 0666);
  if (descriptor >= 0) fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  return descriptor;
}

bool WriteAll(int descriptor, const char* bytes, ssize_t count, off_t offset) {
  while (count > 0) {
    ssize_t written = pwrite(descriptor, bytes, static_cast<size_t>(count), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    count -= written;
    offset += written;
  }
  return true;
}

// The target keeps its inode, links and owner; only its content changes. New
// content never keeps set-user-ID or set-group-ID bits.
bool CopyIntoTarget(int from, int to) {
  struct stat status;
  if (fstat(to, &status) == 0 && (status.st_mode & (S_ISUID | S_ISGID)) != 0) {
    fchmod(to, status.st_mode & 0777);
  }
  if (ftruncate(to, 0) != 0) return false;
  static char buffer[1 << 16];
  for (off_t offset = 0;;) {
    ssize_t count = pread(from, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) break;
    if (!WriteAll(to, buffer, count, offset)) return false;
    offset += count;
  }
  return fsync(to) == 0;
}

bool IsWritable(const char* path) { return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0; }

// Decides how the target is replaced, refusing what an ordinary open for
// writing would refuse. Nothing is resolved here: a link is written through.
TargetPlan PlanTarget(const char* path) {
  TargetPlan plan;
  struct stat link_status;
  if (lstat(path, &link_status) != 0) {
    if (errno != ENOENT) FailToOpen(path, errno);
    plan.mode = NewFileMode();
    return plan;
  }
  struct stat status = link_status;
  if (S_ISLNK(link_status.st_mode)) {
    plan.kind = OutputKind::kCopyInPlace;
    if (stat(path, &status) != 0) {
      if (errno != ENOENT) FailToOpen(path, errno);
      return plan;  // a dangling link: the open at the end creates its target
    }
  }
  if (!S_ISREG(status.st_mode)) {
    plan.kind = OutputKind::kDirect;
    return plan;
  }
  plan.exists = true;
  if (!IsWritable(path)) FailToOpen(path, errno);
  // Renaming over one name of several would leave the others with the old content.
  if (status.st_nlink > 1) plan.kind = OutputKind::kCopyInPlace;
  plan.mode = static_cast<int>(status.st_mode & 0777);
  plan.keep_owner = true;
  plan.owner = status.st_uid;
  plan.group = status.st_gid;
  return plan;
}
#endif

void DiscardPendingOutput() {
  if (pending.stream != nullptr) std::fclose(pending.stream);
  if (pending.target_descriptor >= 0) CloseDescriptor(pending.target_descriptor);
  if (!pending.temporary_path.empty()) {
    InterruptsHeld held;
    RemoveNativeFile(pending.temporary_path.c_str());
    DisarmInterruptCleanup();
  }
  pending = PendingOutput{};
}

std::FILE* BeginDirectOutput(const char* path, const char* mode) {
  std::FILE* stream = OpenNativeFile(path, mode);
  if (stream == nullptr) FailToOpen(path, errno);
  pending = PendingOutput{};
  pending.stream = stream;
  pending.target_path = path;
  SetFatalCleanup(DiscardPendingOutput);
  return stream;
}

#ifndef _WIN32
// Written through the descriptor the name stands for, as opening such a name
// does where it is a descriptor: the data joins what the shell set up (a
// pipe, a log opened for appending) instead of starting the file anew.
std::FILE* BeginDescriptorOutput(const char* path, int descriptor, const char* mode) {
  int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) FailToOpen(path, errno);
  std::FILE* stream = fdopen(copy, std::strchr(mode, 't') != nullptr ? "w" : "wb");
  if (stream == nullptr) {
    int reason = errno;
    close(copy);
    FailToOpen(path, reason);
  }
  pending = PendingOutput{};
  pending.stream = stream;
  pending.target_path = path;
  SetFatalCleanup(DiscardPendingOutput);
  return stream;
}
#endif

// Creates the temporary file with a fresh name and arms the signal cleanup
// for it, with the signals held so that no file exists unarmed.
int CreateTemporaryBeside(const char* path, bool text, const TargetPlan& plan) {
  int reason = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = TemporaryPathBeside(path);
    InterruptsHeld held;
    if (!ArmInterruptCleanup(temporary.c_str())) FailToOpen(path, ENAMETOOLONG);
    int descriptor = CreateExclusive(temporary, text);
    reason = errno;
    if (descriptor >= 0) {
      pending.temporary_path = temporary;
      return descriptor;
    }
    DisarmInterruptCleanup();
    if (reason != EEXIST) break;
  }
  // Where the target does not exist, this is what an ordinary open would say.
  if (plan.exists || reason == EEXIST) {
    FatalError("Error opening %s: cannot create a temporary file beside it: %s", path, std::strerror(reason));
  }
  FailToOpen(path, reason);
}

}  // namespace

std::FILE* BeginOutput(const char* path, const char* mode) {
  if (IsStandardOutputName(path)) return BeginStandardOutput(mode);
  if (path[0] == '\0') FailToOpen(path, ENOENT);
  IgnoreFileSizeSignal();
#ifndef _WIN32
  int descriptor_behind = DescriptorBehindName(path);
  if (descriptor_behind >= 0) return BeginDescriptorOutput(path, descriptor_behind, mode);
#endif
  if (NamesAnotherProcessDescriptor(path)) return BeginDirectOutput(path, mode);
  TargetPlan plan = PlanTarget(path);
  if (plan.kind == OutputKind::kDirect) return BeginDirectOutput(path, mode);

  bool text = std::strchr(mode, 't') != nullptr;
  int target = -1;
  if (plan.kind == OutputKind::kCopyInPlace && plan.exists) {
    target = OpenTargetForCopy(path, false);
    if (target < 0) FailToOpen(path, errno);
  }
  pending = PendingOutput{};
  pending.kind = plan.kind;
  pending.target_path = path;
  pending.plan = plan;
  pending.target_descriptor = target;
  SetFatalCleanup(DiscardPendingOutput);
  int descriptor = CreateTemporaryBeside(path, text, plan);
  std::FILE* stream = fdopen(descriptor, text ? "w" : "wb");
  if (stream == nullptr) {
    int reason = errno;
    CloseDescriptor(descriptor);
    FailToOpen(path, reason);
  }
  pending.stream = stream;
  return stream;
}

void StartOutputWriteback(std::FILE* stream) {
#ifdef __linux__
  if (stream == nullptr || stream != pending.stream || pending.kind == OutputKind::kDirect) return;
  // A failure here is met again by the sync at the end, which reports it.
  static_cast<void>(sync_file_range(fileno(stream), 0, 0, SYNC_FILE_RANGE_WRITE));
#else
  static_cast<void>(stream);
#endif
}

namespace {

void ForgetPendingOutput() {
  pending = PendingOutput{};
  SetFatalCleanup(nullptr);
}

void FinishDirectOutput(std::FILE* stream) {
  bool written = stream == pending.stream && std::fflush(stream) == 0 && !std::ferror(stream);
  pending.stream = nullptr;
  bool closed = std::fclose(stream) == 0;
  if (!written || !closed) FatalError("File write failure");
  ForgetPendingOutput();
}

void FinishRenamedOutput(std::FILE* stream) {
  bool written = stream == pending.stream && std::fflush(stream) == 0 && !std::ferror(stream) &&
                 SyncToDisk(fileno(stream)) == 0;
  if (written) ApplyFinalMode(fileno(stream), pending.plan);
  pending.stream = nullptr;
  bool closed = std::fclose(stream) == 0;
  if (!written || !closed) FatalError("File write failure");
  bool replaced;
  {
    InterruptsHeld held;
    replaced = ReplaceTarget(pending.temporary_path, pending.target_path);
    if (replaced) {
      pending.temporary_path.clear();
      DisarmInterruptCleanup();
    }
  }
  if (!replaced) FatalError("File write failure");
  ForgetPendingOutput();
}

// The complete content is on disk beside the target before the target is
// touched; the copy then runs with the signals held, so it is not cut short.
void FinishCopiedOutput(std::FILE* stream) {
  bool written = stream == pending.stream && std::fflush(stream) == 0 && !std::ferror(stream) &&
                 SyncToDisk(fileno(stream)) == 0;
  if (!written) FatalError("File write failure");
  InterruptsHeld held;
  if (pending.target_descriptor < 0) {
    pending.target_descriptor = OpenTargetForCopy(pending.target_path.c_str(), true);
    if (pending.target_descriptor < 0) FailToOpen(pending.target_path.c_str(), errno);
  }
  bool copied = CopyIntoTarget(fileno(stream), pending.target_descriptor);
  int target = pending.target_descriptor;
  pending.target_descriptor = -1;
  copied = CloseDescriptorChecked(target) && copied;
  if (!copied) FatalError("File write failure");
  pending.stream = nullptr;
  std::fclose(stream);
  RemoveNativeFile(pending.temporary_path.c_str());
  pending.temporary_path.clear();
  DisarmInterruptCleanup();
  ForgetPendingOutput();
}

}  // namespace

void FinishOutput(std::FILE* stream) {
  if (IsStandardOutputStream(stream)) return FinishStandardOutput(stream);
  switch (pending.kind) {
    case OutputKind::kDirect:
      FinishDirectOutput(stream);
      return;
    case OutputKind::kRename:
      FinishRenamedOutput(stream);
      return;
    case OutputKind::kCopyInPlace:
      FinishCopiedOutput(stream);
      return;
  }
}
