#include "common/file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/tracked_memory.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/open_descriptors.h"
#include "testing/scratch_dir.h"

namespace {

// A whole file read through the loader, as the tokenizer reads an include.
int32_t LoadFileAt(const char* path, char** buffer) { return LoadOpenedFile(OpenForReading(path), path, buffer); }

TEST(LoadOpenedFile, EmptyFileGivesZeroLengthAndATerminatedBuffer) {
  ScratchDir scratch;
  std::string path = scratch.Path("empty");
  WriteFileText(path, "");
  char* buffer = nullptr;
  EXPECT_EQ(LoadFileAt(path.c_str(), &buffer), 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[0], '\0');
  TrackedFree(buffer);
}

TEST(LoadOpenedFile, KeepsNulBytesAndTerminatesPastTheLength) {
  ScratchDir scratch;
  std::string path = scratch.Path("nuls");
  WriteFileBytes(path, {'a', 0, 'b', 0, 0xFF});
  char* buffer = nullptr;
  ASSERT_EQ(LoadFileAt(path.c_str(), &buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), std::string("a\0b\0\xFF", 5));
  EXPECT_EQ(buffer[5], '\0');
  TrackedFree(buffer);
}

TEST(LoadOpenedFile, MissingFileNamesThePathAndTheSystemReason) {
  ScratchDir scratch;
  std::string path = scratch.Path("missing.bsp");
  std::string expected = Framed("Error opening " + path + ": " + std::strerror(ENOENT));
  EXPECT_EQ(StdoutOfStop([&] {
              char* buffer;
              LoadFileAt(path.c_str(), &buffer);
            }),
            expected);
}

TEST(LoadOpenedFile, RefusesADirectory) {
  ScratchDir scratch;
#ifdef _WIN32
  // Windows refuses to open a folder as a file at all, so the refusal is the
  // open's, with the system's reason.
  std::string expected = "Error opening " + scratch.path() + ": " + std::strerror(EACCES);
#else
  std::string expected = "Error reading " + scratch.path() + ": not a regular file";
#endif
  EXPECT_EQ(StdoutOfStop([&] {
              char* buffer;
              LoadFileAt(scratch.path().c_str(), &buffer);
            }),
            Framed(expected));
}

// The files are sparse, so they cost no disk space. Past 4 GiB a size kept in
// 32 bits (as the plain fstat of Windows keeps it) would wrap to a small one.
TEST(LoadOpenedFile, RefusesFilesOfTwoGiBAndMoreBeforeReadingThem) {
  for (std::uintmax_t size : {std::uintmax_t{2147483647}, std::uintmax_t{4294967296} + 5}) {
    SCOPED_TRACE(size);
    ScratchDir scratch;
    std::string path = scratch.Path("huge.bsp");
    WriteFileText(path, "");
    std::filesystem::resize_file(path, size);
    EXPECT_EQ(StdoutOfStop([&] {
                char* buffer;
                LoadFileAt(path.c_str(), &buffer);
              }),
              std::string(kErrorFrame) + "Error reading " + path + ": " + std::to_string(size) +
                  " bytes is too large (the limit is 2147483646)\n");
  }
}

// A stop inside the loader, after the file was opened, closes it and
// allocates nothing, however often it comes.
TEST(LoadOpenedFile, RepeatedStopsLeaveNoDescriptorOrBlock) {
  ScratchDir scratch;
  std::string folder = scratch.Path("folder");
  std::filesystem::create_directory(folder);
  std::string huge = scratch.Path("huge");
  WriteFileText(huge, "");
  std::filesystem::resize_file(huge, 2147483647);  // sparse: no disk space used
  for (const std::string& path : {folder, huge}) {
    SCOPED_TRACE(path);
    int descriptors_before = OpenDescriptorFigure();
    int64_t bytes_before = bytes_in_use;
    for (int run = 0; run < 300; ++run) {
      char* buffer = nullptr;
      std::string output = StdoutOfStop([&] { LoadFileAt(path.c_str(), &buffer); });
      if (output.rfind(kErrorFrame, 0) != 0) {
        ADD_FAILURE() << "run " << run << " printed:\n" << output;
        break;
      }
    }
    EXPECT_EQ(OpenDescriptorFigure(), descriptors_before);
    EXPECT_EQ(bytes_in_use, bytes_before);
  }
}

}  // namespace
