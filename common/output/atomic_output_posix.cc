// The output planner's system calls on POSIX hosts.
#include "common/output/atomic_output_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <linux/kcmp.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "common/nonblocking_open_posix.h"
#include "common/output/interrupts/interrupt_cleanup.h"

namespace fs = std::filesystem;

namespace output_platform {

namespace {

constexpr int kLinkDepth = 40;  // where the kernel stops following links too

std::string FolderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// The kernel's rule for links in a sticky folder anyone may write to: such a
// link is followed only by its owner, or when it belongs to the folder's
// owner, so that no one can aim a shared folder's name at a victim's file.
bool MayFollow(const struct stat& link, const std::string& folder) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) return true;
  bool shared = (status.st_mode & S_ISVTX) != 0 && (status.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == status.st_uid;
}

int NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The file system a folder lies on, or -1 when it cannot be looked at.
long long DeviceOf(const char* folder) {
  struct stat status;
  return stat(folder, &status) == 0 ? static_cast<long long>(status.st_dev) : -1;
}

// The folder that holds the name, with every link resolved, where it can be
// a folder of descriptor names (/dev, /proc/PID/fd: /dev/fd and
// /proc/self/fd both lead to the latter); "" for any other. Such a folder
// lies on the file system of /dev or of /proc, which one look at the folder
// tells: resolving it, a look at each part of its path, is left to those.
std::string DescriptorFolderOf(const fs::path& folder) {
  static const long long dev_device = DeviceOf("/dev");
  static const long long proc_device = DeviceOf("/proc");
  const char* looked_at = folder.empty() ? "." : folder.c_str();
  long long device = DeviceOf(looked_at);
  if (device < 0 || (device != dev_device && device != proc_device)) return "";
  // Owned, since copying it may stop the run for want of memory.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(looked_at, nullptr), &std::free);
  if (resolved == nullptr) return "";
  return std::string(resolved.get());
}

// /proc/PID/fd or /proc/PID/task/TID/fd; the PID when the folder is one.
std::string ProcessOfDescriptorFolder(const std::string& folder) {
  constexpr char kProc[] = "/proc/";
  if (folder.rfind(kProc, 0) != 0 || folder.size() < 3 || folder.compare(folder.size() - 3, 3, "/fd") != 0) return "";
  std::string process = folder.substr(6, folder.find('/', 6) - 6);
  return AllDigits(process) ? process : "";
}

bool Seeks(int descriptor) { return lseek(descriptor, 0, SEEK_CUR) >= 0; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether two descriptors of this process share one open file, and so one
// position: kcmp(2) on Linux. Where it is missing or not allowed (a seccomp
// filter, another system) nothing tells, and the answer is yes: treating two
// opens of one file as one keeps messages and output apart, while the
// opposite answer could mix them.
bool ShareOneOpenFile(int first, int second) {
#if defined(__linux__) && defined(SYS_kcmp)
  pid_t self = getpid();
  long order = syscall(SYS_kcmp, self, self, KCMP_FILE, first, second);
  if (order >= 0) return order == 0;
#else
  static_cast<void>(first);
  static_cast<void>(second);
#endif
  return true;
}

bool WriteAll(int descriptor, const char* bytes, ssize_t count, off_t offset) {
  while (count > 0) {
    ssize_t written = pwrite(descriptor, bytes, static_cast<size_t>(count), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes += written;
    count -= written;
    offset += written;
  }
  return true;
}

}  // namespace

// A name that stands for a descriptor ends the chain: what its link shows
// is no path to follow (a pipe shows as "pipe:[N]"). The first name is
// known to stand for none.
int ResolveLinkChain(const std::string& path, std::string* final_path, DescriptorName* final_descriptor) {
  std::string current = path;
  *final_descriptor = DescriptorName{};
  for (int depth = 0;; ++depth) {
    if (depth > 0) {
      DescriptorName named = DescriptorNameOf(current.c_str());
      if (named.StandsForOne()) {
        *final_path = current;
        *final_descriptor = named;
        return 0;
      }
    }
    struct stat status;
    if (lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) return errno;
      *final_path = current;  // nothing there yet: the new file gets this name
      return 0;
    }
    if (!S_ISLNK(status.st_mode)) {
      *final_path = current;
      return 0;
    }
    if (depth == kLinkDepth) return ELOOP;
    std::string folder = FolderOf(current);
    if (!MayFollow(status, folder)) return EACCES;
    std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 4096) + 1, '\0');
    ssize_t length = readlink(current.c_str(), link.data(), link.size());
    if (length < 0) return errno;
    if (static_cast<size_t>(length) >= link.size()) return ENAMETOOLONG;  // changed meanwhile
    link.resize(static_cast<size_t>(length));
    current = link[0] == '/' ? link : (fs::path(folder) / link).string();
  }
}

int ExamineTarget(const std::string& final_path, TargetFacts* facts) {
  *facts = TargetFacts{};
  struct stat status;
  if (stat(final_path.c_str(), &status) != 0) {
    if (errno != ENOENT) return errno;
    facts->mode = NewFileMode();
    return 0;
  }
  facts->exists = true;
  if (!S_ISREG(status.st_mode)) {
    facts->regular = false;
    facts->fifo = S_ISFIFO(status.st_mode);
    return 0;
  }
  if (faccessat(AT_FDCWD, final_path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  facts->several_names = status.st_nlink > 1;
  facts->mode = static_cast<int>(status.st_mode & 0777);
  facts->keep_owner = true;
  facts->owner = status.st_uid;
  facts->group = status.st_gid;
  return 0;
}

int OpenFifoForWriting(const std::string& final_path) {
  int descriptor;
  do {
    descriptor = open(final_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode)) {
    close(descriptor);
    errno = 0;
    return -1;
  }
  return descriptor;
}

std::string ReplacementRefusal(const std::string& final_path) {
  struct stat file;
  struct stat folder;
  if (stat(final_path.c_str(), &file) != 0 || stat(FolderOf(final_path).c_str(), &folder) != 0) return "";
  uid_t self = geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && self != 0 && file.st_uid != self && folder.st_uid != self) {
    return "it belongs to another user in a sticky folder";
  }
#ifdef __linux__
  int descriptor = open(final_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor >= 0) {
    int flags = 0;
    bool known = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    close(descriptor);
    if (known && (flags & FS_IMMUTABLE_FL) != 0) return "it is immutable";
    if (known && (flags & FS_APPEND_FL) != 0) return "it is append-only";
  }
#endif
  return "";
}

// The folder is looked at once for both answers.
DescriptorName DescriptorNameOf(const char* path) {
  DescriptorName named;
  fs::path whole(path);
  std::string folder = DescriptorFolderOf(whole.parent_path());
  if (folder.empty()) return named;
  std::string name = whole.filename().string();
  if (folder == "/dev") {
    if (name == "stdin") named.own = 0;
    if (name == "stdout") named.own = 1;
    if (name == "stderr") named.own = 2;
    return named;
  }
  std::string process = ProcessOfDescriptorFolder(folder);
  if (process.empty()) return named;
  named.in_descriptor_folder = true;
  if (process == std::to_string(getpid()) && AllDigits(name) && name.size() <= 9) named.own = std::atoi(name.c_str());
  return named;
}

bool ReachesStandardStream(int descriptor, int stream) {
  if (descriptor == stream) return true;
  struct stat named;
  struct stat standard;
  if (fstat(descriptor, &named) != 0 || fstat(stream, &standard) != 0 || !SameFile(named, standard)) return false;
  return !Seeks(stream) || ShareOneOpenFile(descriptor, stream);
}

bool PathReachesStandardStream(const std::string& path, int stream) {
  struct stat named;
  struct stat standard;
  return stat(path.c_str(), &named) == 0 && fstat(stream, &standard) == 0 && SameFile(named, standard) &&
         !Seeks(stream);
}

std::FILE* OpenDescriptorStream(int descriptor, bool binary) {
  int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return nullptr;
  std::FILE* stream = fdopen(copy, binary ? "wb" : "w");
  if (stream == nullptr) {
    int reason = errno;
    close(copy);
    errno = reason;
  }
  return stream;
}

bool IsSeekable(std::FILE* stream) { return Seeks(fileno(stream)); }

bool IsAppending(std::FILE* stream) {
  int flags = fcntl(fileno(stream), F_GETFL);
  return flags != -1 && (flags & O_APPEND) != 0;
}

bool IsAtStart(std::FILE* stream) { return lseek(fileno(stream), 0, SEEK_CUR) == 0; }

bool IsRegularFileStream(std::FILE* stream) {
  struct stat status;
  return fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode);
}

int CreateExclusive(const std::string& path, bool) {
  return open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
}

void CloseDescriptor(int descriptor) { close(descriptor); }
bool CloseDescriptorChecked(int descriptor) { return close(descriptor) == 0; }
int SyncToDisk(int descriptor) { return fsync(descriptor); }

// Set just before the rename, so that the file is the creator's alone until
// it is complete. The owner and group of a replaced file stay where the
// process may set them; set-user-ID and set-group-ID bits are never carried.
int ApplyFinalMode(int descriptor, const TargetFacts& facts, int* mode_left) {
  if (facts.keep_owner &&
      fchown(descriptor, static_cast<uid_t>(facts.owner), static_cast<gid_t>(facts.group)) != 0) {
    // Not allowed to give the file away; the group may still be one of ours.
    int group_kept = fchown(descriptor, static_cast<uid_t>(-1), static_cast<gid_t>(facts.group));
    static_cast<void>(group_kept);
  }
  if (fchmod(descriptor, static_cast<mode_t>(facts.mode)) == 0) return 0;
  int reason = errno;
  struct stat status;
  *mode_left = fstat(descriptor, &status) == 0 ? static_cast<int>(status.st_mode & 07777) : 0;
  return reason;
}

// The content was synced before the rename, so after a crash the name holds
// the earlier content or the new, never a part of either. The folder is not
// synced as well: that would only make the rename itself survive a power
// cut, at the cost of a second disk flush on every run, which is most of a
// small level's run time.
bool ReplaceTarget(const std::string& temporary, const std::string& target) {
  return rename(temporary.c_str(), target.c_str()) == 0;
}

void StartWriteback(int descriptor) {
#ifdef __linux__
  // A failure here is met again by the sync at the end, which reports it.
  static_cast<void>(sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE));
#else
  static_cast<void>(descriptor);
#endif
}

// A pipe put there meanwhile does not stop the run; a file under a lease is
// written once its holder lets go.
int OpenTargetForCopy(const std::string& final_path) {
  return OpenWithoutWaitingOnAPipe(AT_FDCWD, final_path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
}

long long DescriptorLength(int descriptor) {
  struct stat status;
  return fstat(descriptor, &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

// The whole new length is allocated before a byte of the target changes:
// the growth, and the holes of a sparse old content (a copy made with
// --sparse, say), which the copy would fill as well. A file system that
// cannot allocate ahead has the C library write the missing blocks instead,
// with zeros only where the file reads zeros already.
int ReserveLength(int target, long long length) {
  long long old_length = DescriptorLength(target);
  if (old_length < 0) return errno;
  if (length == 0) return 0;
  int reason;
  do {
    reason = posix_fallocate(target, 0, static_cast<off_t>(length));
  } while (reason == EINTR);
  if (reason != 0 && length > old_length) {
    // Whatever the file grew by goes again, so the target reads as before.
    int restored = ftruncate(target, static_cast<off_t>(old_length));
    static_cast<void>(restored);
  }
  return reason;
}

// The target keeps its inode, links and owner; only its content changes. New
// content never keeps set-user-ID or set-group-ID bits.
int CopyOver(int from, int target, long long length, InPlaceCopyObserver observer,
             const std::string& temporary_path) {
  struct stat status;
  if (fstat(target, &status) == 0 && (status.st_mode & (S_ISUID | S_ISGID)) != 0) {
    fchmod(target, status.st_mode & 0777);
  }
  static char buffer[1 << 16];
  for (off_t offset = 0; offset < length;) {
    ssize_t count = pread(from, buffer, sizeof buffer, offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) return EIO;  // the temporary file is shorter than it was
    if (!WriteAll(target, buffer, count, offset)) return errno;
    if (offset == 0 && observer != nullptr) {
      if (fsync(target) != 0) return errno;
      observer(temporary_path.c_str());
    }
    offset += count;
  }
  if (ftruncate(target, static_cast<off_t>(length)) != 0) return errno;
  if (fsync(target) != 0) return errno;
  return 0;
}

// TMPDIR when it is set, as every other program here honours it. The name
// goes at once, so the file leaves nothing behind however the run ends.
std::FILE* OpenScratch(std::string* folder) {
  const char* chosen = std::getenv("TMPDIR");
  *folder = chosen != nullptr && chosen[0] != '\0' ? chosen : "/tmp";
  std::string name = (fs::path(*folder) / "scratch-XXXXXX").string();
  int descriptor;
  {
    InterruptsHeld held;
    descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    unlink(name.c_str());
  }
  std::FILE* stream = fdopen(descriptor, "w+b");
  if (stream == nullptr) {
    int reason = errno;
    close(descriptor);
    errno = reason;
  }
  return stream;
}

void PrepareStandardOutput(bool) {}

}  // namespace output_platform
