// Opening an included file on Windows.
#include "common/included_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "common/native_path.h"
#include "common/utf16_names.h"

// Windows levels rarely carry links; a device name such as CON would wait for
// the console, so the type is checked before the open.
IncludedFile OpenIncludedFile(const char* name) {
  struct _stat64 status;
  if (_wstat64(WideFromUtf8(name).c_str(), &status) != 0) return IncludedFile::Failed(errno);
  if ((status.st_mode & _S_IFMT) != _S_IFREG) return IncludedFile::Refused();
  IncludedFile file;
  file.stream = OpenNativeFile(name, "rb");
  if (file.stream == nullptr) return IncludedFile::Failed(errno);
  file.size = status.st_size;
  return file;
}
