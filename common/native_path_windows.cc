// File names on Windows: every name goes to the wide calls as UTF-16.
#include "common/native_path.h"

#include <io.h>

#include <cstdio>
#include <cstring>

#include "common/utf16_names.h"
#include "common/windows_api.h"

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
  return arguments;
}

std::FILE* OpenNativeFile(const char* path, const char* mode) {
  return _wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}

// A fatal stop removes its temporary files, maybe for want of memory, so the
// name is converted on the stack: up to the longest name the wide calls take.
int RemoveNativeFile(const char* path) {
  constexpr int kLongestWideName = 32768;
  wchar_t wide[kLongestWideName];
  if (MultiByteToWideChar(CP_UTF8, 0, path, -1, wide, kLongestWideName) == 0) return -1;
  return _wremove(wide);
}

namespace {

// Windows numbers a file within its volume; the pair names it on the machine.
bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION* identity) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, identity) != 0;
  CloseHandle(file);
  return known;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool AreSameFile(const char* first, const char* second) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return FileIdentity(first, &a) && FileIdentity(second, &b) && SameIdentity(a, b);
}

// A handle that a shell opened for writing only may not be asked for the
// attributes behind GetFileInformationByHandle, but it may be asked for its
// file id. A console or a pipe has none, so it never matches.
bool FileIdOf(HANDLE file, FILE_ID_INFO* id) {
  return file != INVALID_HANDLE_VALUE && GetFileInformationByHandleEx(file, FileIdInfo, id, sizeof *id) != 0;
}

bool IsStandardOutputFile(const char* path) {
  auto output = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  FILE_ID_INFO a;
  if (output == INVALID_HANDLE_VALUE || GetFileType(output) != FILE_TYPE_DISK || !FileIdOf(output, &a)) return false;
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILE_ID_INFO b;
  bool known = FileIdOf(file, &b);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return known && a.VolumeSerialNumber == b.VolumeSerialNumber &&
         std::memcmp(&a.FileId, &b.FileId, sizeof a.FileId) == 0;
}

std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(WideFromUtf8(name));
}

std::string Utf8FromPath(const std::filesystem::path& path) { return Utf8FromWide(path.wstring()); }

