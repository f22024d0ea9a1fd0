// The output planner's system calls on Windows.
#include "common/output/atomic_output_platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <string>

#include "common/native_path.h"
#include "common/utf16_names.h"
#include "common/windows_api.h"

namespace fs = std::filesystem;

namespace output_platform {

namespace {

int ErrnoFromWindows(DWORD reason) {
  switch (reason) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return ENOENT;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EACCES;
  }
}

HANDLE OpenForQuery(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The name of the file that a link leads to, as the system itself resolves
// it, without the "\\?\" prefix where the rest is an ordinary drive path.
bool FinalPathOf(const std::wstring& path, std::wstring* final_path) {
  HANDLE handle = OpenForQuery(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  wchar_t buffer[32768];
  DWORD length = GetFinalPathNameByHandleW(handle, buffer, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(handle);
  if (length == 0 || length >= 32768) return false;
  std::wstring name(buffer, length);
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    name = L"\\\\" + name.substr(8);
  } else if (name.rfind(L"\\\\?\\", 0) == 0 && name.size() < MAX_PATH + 4) {
    name = name.substr(4);
  }
  *final_path = name;
  return true;
}

std::wstring UpperCase(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// The names the system keeps for its devices in every folder: the console
// (CON, CONOUT$, CONIN$), the null device (NUL) and the ports. They read as
// files to the attribute calls, and no new file can take their place.
bool IsDeviceName(const std::string& path) {
  std::wstring name = UpperCase(PathFromUtf8(path).filename().wstring());
  static const wchar_t* const kDevices[] = {L"CON", L"CONOUT$", L"CONIN$", L"NUL", L"PRN", L"AUX"};
  for (const wchar_t* device : kDevices) {
    if (name == device) return true;
  }
  return name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0) && name[3] >= L'1' &&
         name[3] <= L'9';
}

bool IsConsoleName(const std::string& path) {
  std::wstring name = UpperCase(PathFromUtf8(path).filename().wstring());
  return name == L"CON" || name == L"CONOUT$";
}

bool IsConsole(int descriptor) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// Windows has no rule on links in shared folders; a link that leads to a file
// is replaced at that file, and a dangling one names the file to create.
int ResolveLinkChain(const std::string& path, std::string* final_path, DescriptorName* final_descriptor) {
  *final_descriptor = DescriptorName{};
  *final_path = path;
  std::wstring wide = WideFromUtf8(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  std::wstring resolved;
  if (FinalPathOf(wide, &resolved)) {
    *final_path = Utf8FromWide(resolved);
    return 0;
  }
  DWORD reason = GetLastError();
  if (reason != ERROR_FILE_NOT_FOUND && reason != ERROR_PATH_NOT_FOUND) return ErrnoFromWindows(reason);
  std::error_code error;
  fs::path named = fs::read_symlink(PathFromUtf8(path), error);
  if (error) return ENOENT;
  if (named.is_relative()) named = PathFromUtf8(path).parent_path() / named;
  *final_path = Utf8FromPath(named);
  return 0;
}

// A read-only file is one an ordinary write could not open. The link count
// lives in the file's own record, which the C runtime's stat does not show.
int ExamineTarget(const std::string& final_path, TargetFacts* facts) {
  *facts = TargetFacts{};
  if (IsDeviceName(final_path)) {
    facts->exists = true;
    facts->regular = false;
    return 0;
  }
  std::wstring wide = WideFromUtf8(final_path);
  std::error_code error;
  fs::file_status status = fs::status(PathFromUtf8(final_path), error);
  if (error || !fs::exists(status)) return 0;
  facts->exists = true;
  if (!fs::is_regular_file(status)) {
    facts->regular = false;
    return 0;
  }
  if (_waccess(wide.c_str(), 2) != 0 && errno == EACCES) return EACCES;
  HANDLE handle = OpenForQuery(wide);
  if (handle != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION information;
    facts->several_names = GetFileInformationByHandle(handle, &information) != 0 && information.nNumberOfLinks > 1;
    CloseHandle(handle);
  }
  return 0;
}

int OpenFifoForWriting(const std::string&) {
  errno = 0;
  return -1;
}

std::string ReplacementRefusal(const std::string&) { return ""; }

DescriptorName DescriptorNameOf(const char*) { return DescriptorName{}; }

// The console is the one file that a name and a standard descriptor can
// share here: the system has no names for descriptors.
bool ReachesStandardStream(int descriptor, int stream) {
  return descriptor == stream || (IsConsole(descriptor) && IsConsole(stream));
}

bool PathReachesStandardStream(const std::string& path, int stream) { return IsConsoleName(path) && IsConsole(stream); }

std::FILE* OpenDescriptorStream(int descriptor, bool binary) {
  int copy = _dup(descriptor);
  if (copy < 0) return nullptr;
  std::FILE* stream = _fdopen(copy, binary ? "wb" : "w");
  if (stream == nullptr) _close(copy);
  return stream;
}

bool IsSeekable(std::FILE* stream) {
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

bool IsAppending(std::FILE*) { return false; }
bool IsAtStart(std::FILE* stream) { return _telli64(_fileno(stream)) == 0; }

bool IsRegularFileStream(std::FILE* stream) { return IsSeekable(stream); }

// Delete sharing lets the console handler remove the file while it is open.
int CreateExclusive(const std::string& path, bool text) {
  HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoFromWindows(GetLastError());
    return -1;
  }
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), text ? _O_TEXT : _O_BINARY);
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}

void CloseDescriptor(int descriptor) { _close(descriptor); }
bool CloseDescriptorChecked(int descriptor) { return _close(descriptor) == 0; }
int SyncToDisk(int descriptor) { return _commit(descriptor); }
int ApplyFinalMode(int, const TargetFacts&, int*) { return 0; }

// The move replaces an existing target in one step and returns only once it
// is on disk.
bool ReplaceTarget(const std::string& temporary, const std::string& target) {
  return MoveFileExW(WideFromUtf8(temporary).c_str(), WideFromUtf8(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void StartWriteback(int) {}

int OpenTargetForCopy(const std::string& final_path) {
  return _wopen(WideFromUtf8(final_path).c_str(), _O_WRONLY | _O_BINARY);
}

long long DescriptorLength(int descriptor) { return _filelengthi64(descriptor); }

// Growing the file allocates its room at once; a failure puts the old length
// back. Only the growth is taken: a file that another program marked sparse
// keeps its holes until the copy fills them.
int ReserveLength(int target, long long length) {
  long long old_length = _filelengthi64(target);
  if (old_length < 0) return errno;
  if (length <= old_length) return 0;
  int reason = _chsize_s(target, length);
  if (reason != 0) _chsize_s(target, old_length);
  return reason;
}

// The temporary file was written in the stream's mode; its bytes, line ends
// included, are copied as they are.
int CopyOver(int from, int target, long long length, InPlaceCopyObserver observer,
             const std::string& temporary_path) {
  _setmode(from, _O_BINARY);
  if (_lseeki64(from, 0, SEEK_SET) != 0 || _lseeki64(target, 0, SEEK_SET) != 0) return errno;
  static char buffer[1 << 16];
  for (long long offset = 0; offset < length;) {
    int count = _read(from, buffer, sizeof buffer);
    if (count < 0) return errno;
    if (count == 0) return EIO;
    if (_write(target, buffer, static_cast<unsigned>(count)) != count) return errno != 0 ? errno : ENOSPC;
    if (offset == 0 && observer != nullptr) {
      if (_commit(target) != 0) return errno;
      observer(temporary_path.c_str());
    }
    offset += count;
  }
  if (_chsize_s(target, length) != 0) return errno;
  return _commit(target) == 0 ? 0 : errno;
}

// The C runtime's own temporary files go to the root of the drive, where a
// user may not write; the user's temporary folder (TMP, TEMP, or the
// profile's) takes them instead. The file goes away when it is closed.
std::FILE* OpenScratch(std::string* folder) {
  wchar_t folder_name[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder_name);
  if (length == 0 || length > MAX_PATH) {
    *folder = "the temporary folder";
    errno = ENAMETOOLONG;
    return nullptr;
  }
  *folder = Utf8FromWide(std::wstring(folder_name, length));
  if (GetTempFileNameW(folder_name, L"kvx", 0, name) == 0) {
    errno = ErrnoFromWindows(GetLastError());
    return nullptr;
  }
  std::FILE* stream = _wfopen(name, L"w+bTD");
  if (stream == nullptr) DeleteFileW(name);
  return stream;
}

// A map goes through the text-mode stream as it would to a file, with CR LF
// line ends; a level must pass unchanged.
void PrepareStandardOutput(bool binary) {
  if (binary) _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace output_platform
