#include "common/output/atomic_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "common/fatal_error.h"
#include "testing/captured_output.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/scratch_dir.h"
#include "testing/text_mode.h"

namespace fs = std::filesystem;

namespace {


void WriteWhole(const std::string& path, const std::string& text, const char* mode = "wb") {
  std::FILE* stream = BeginOutput(path.c_str(), mode);
  std::fputs(text.c_str(), stream);
  FinishOutput(stream);
}

TEST(AtomicOutput, CreatesTheTargetAndLeavesNothingElse) {
  ScratchDir scratch;
  WriteWhole(scratch.Path("out.bsp"), "level bytes");
  EXPECT_EQ(ReadFileText(scratch.Path("out.bsp")), "level bytes");
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"out.bsp"});
}

TEST(AtomicOutput, ReplacesAnExistingTarget) {
  ScratchDir scratch;
  WriteFileText(scratch.Path("out.map"), "a much longer earlier content\n");
  WriteWhole(scratch.Path("out.map"), "new\n", "wt");
  EXPECT_EQ(ReadTextModeFile(scratch.Path("out.map")), "new\n");
}

TEST(AtomicOutput, AStopBeforeFinishingKeepsTheTargetAndRemovesTheTemporaryFile) {
  ScratchDir scratch;
  std::string target = scratch.Path("out.map");
  WriteFileText(target, "earlier\n");
  std::string output = StdoutOfStop([&] {
    std::FILE* stream = BeginOutput(target.c_str(), "wt");
    std::fputs("half a map", stream);
    FatalError("BaseWindingForPlane: no axis found");
  });
  EXPECT_EQ(output, Framed("BaseWindingForPlane: no axis found"));
  EXPECT_EQ(ReadFileText(target), "earlier\n");
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"out.map"});
}

// Started disk writes change nothing about what is in place: a large output
// arrives whole whichever way its target is replaced, and a stop after them
// still leaves the earlier file.
TEST(AtomicOutput, StartedWritebackLeavesTheReplacementAsItWas) {
  std::string block(1 << 16, 'x');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  const struct {
    const char* what;
    bool earlier_file;
    bool through_link;
  } cases[] = {
    {"new target", false, false},
    {"existing target", true, false},
#ifndef _WIN32
    // Written through the link's name, by the in-place copy.
    {"symbolic link", true, true},
#endif
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    std::string target = scratch.Path("out.map");
    if (c.earlier_file) WriteFileText(c.through_link ? scratch.Path("real.map") : target, "earlier\n");
    if (c.through_link) fs::create_symlink("real.map", target);
    std::FILE* stream = BeginOutput(target.c_str(), "wb");
    std::string expected;
    for (int i = 0; i < 40; ++i) {
      std::fwrite(block.data(), 1, block.size(), stream);
      expected += block;
      if (i % 8 == 7) StartOutputWriteback(stream);
    }
    FinishOutput(stream);
    EXPECT_EQ(ReadFileText(c.through_link ? scratch.Path("real.map") : target), expected) << c.what;
    EXPECT_EQ(FilesIn(scratch.path()).size(), c.through_link ? 2u : 1u) << c.what;
  }

  ScratchDir scratch;
  std::string target = scratch.Path("out.map");
  WriteFileText(target, "earlier\n");
  StdoutOfStop([&] {
    std::FILE* stream = BeginOutput(target.c_str(), "wb");
    for (int i = 0; i < 20; ++i) std::fwrite(block.data(), 1, block.size(), stream);
    std::fflush(stream);
    StartOutputWriteback(stream);
    FatalError("BaseWindingForPlane: no axis found");
  });
  EXPECT_EQ(ReadFileText(target), "earlier\n");
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"out.map"});
  StartOutputWriteback(stdout);  // not an output being replaced: nothing to do
}

// An output that is never finished, by a stop or by going out of scope, takes
// nothing with it; every live output is found by the one fatal cleanup.
TEST(AtomicOutput, UnfinishedOutputsAreDiscardedWhicheverWayTheyEnd) {
  ScratchDir scratch;
  WriteFileText(scratch.Path("a.map"), "earlier a\n");
  {
    OutputFile output(scratch.Path("a.map").c_str(), "wt");
    std::fputs("half", output.stream());
  }
  EXPECT_EQ(ReadFileText(scratch.Path("a.map")), "earlier a\n");
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"a.map"});

  WriteFileText(scratch.Path("b.bsp"), "earlier b\n");
  std::string output = StdoutOfStop([&] {
    OutputFile first(scratch.Path("a.map").c_str(), "wt");
    std::FILE* second = BeginOutput(scratch.Path("b.bsp").c_str(), "wb");
    std::fputs("half", first.stream());
    std::fputs("half", second);
    EXPECT_EQ(FilesIn(scratch.path()).size(), 4u);
    FatalError("stopped");
  });
  EXPECT_EQ(output, Framed("stopped"));
  EXPECT_EQ(ReadFileText(scratch.Path("a.map")), "earlier a\n");
  EXPECT_EQ(ReadFileText(scratch.Path("b.bsp")), "earlier b\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"a.map", "b.bsp"}));
}

TEST(AtomicOutput, FinishingAStreamThatIsNoOutputIsAWriteFailure) {
  EXPECT_EQ(StdoutOfStop([] { FinishOutput(stdout); }), Framed("File write failure"));
}

TEST(AtomicOutput, MissingDirectoryNamesTheTargetAsGiven) {
  ScratchDir scratch;
  std::string target = scratch.Path("absent/out.bsp");
  EXPECT_EQ(StdoutOfStop([&] { BeginOutput(target.c_str(), "wb"); }),
            Framed("Error opening " + target + ": " + std::strerror(ENOENT)));
}

#ifndef _WIN32
mode_t ModeOf(const std::string& path) {
  struct stat status;
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(AtomicOutput, NewFileGetsTheUmaskPermissionsAndAReplacedFileKeepsItsOwn) {
  ScratchDir scratch;
  mode_t old_mask = umask(022);
  WriteWhole(scratch.Path("new.bsp"), "x");
  EXPECT_EQ(ModeOf(scratch.Path("new.bsp")), 0644u);
  umask(077);
  WriteWhole(scratch.Path("new2.bsp"), "x");
  EXPECT_EQ(ModeOf(scratch.Path("new2.bsp")), 0600u);
  umask(old_mask);

  WriteFileText(scratch.Path("kept.bsp"), "old");
  chmod(scratch.Path("kept.bsp").c_str(), 0640);
  WriteWhole(scratch.Path("kept.bsp"), "new");
  EXPECT_EQ(ModeOf(scratch.Path("kept.bsp")), 0640u);
}

TEST(AtomicOutput, WritesThroughASymbolicLinkAndKeepsTheLink) {
  ScratchDir scratch;
  fs::create_directory(scratch.Path("real"));
  WriteFileText(scratch.Path("real/level.bsp"), "old");
  fs::create_symlink("real/level.bsp", scratch.Path("link.bsp"));
  WriteWhole(scratch.Path("link.bsp"), "new");
  EXPECT_TRUE(fs::is_symlink(scratch.Path("link.bsp")));
  EXPECT_EQ(ReadFileText(scratch.Path("real/level.bsp")), "new");
  EXPECT_EQ(FilesIn(scratch.Path("real")), std::vector<std::string>{"level.bsp"});
}

// While the content is written, the only new file is the temporary one: a
// short name that does not grow with the target's, open to its creator alone.
TEST(AtomicOutput, TheTemporaryFileHasAFixedShortNameAndIsTheCreatorsAlone) {
  ScratchDir scratch;
  mode_t old_mask = umask(022);
  for (const std::string& name : {std::string("a.map"), std::string(250, 'n') + ".map"}) {
    SCOPED_TRACE(name.size());
    std::string target = scratch.Path(name);
    WriteFileText(target, "earlier\n");
    chmod(target.c_str(), 0664);
    std::FILE* stream = BeginOutput(target.c_str(), "wt");
    std::vector<std::string> files = FilesIn(scratch.path());
    files.erase(std::remove(files.begin(), files.end(), name), files.end());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size(), 17u);
    EXPECT_EQ(files[0].rfind(".partial-", 0), 0u);
    EXPECT_EQ(ModeOf(scratch.Path(files[0])), 0600u);
    std::fputs("new\n", stream);
    FinishOutput(stream);
    EXPECT_EQ(ModeOf(target), 0664u);
    EXPECT_EQ(ReadFileText(target), "new\n");
    fs::remove(target);
    EXPECT_TRUE(FilesIn(scratch.path()).empty());
  }
  umask(old_mask);
}

TEST(AtomicOutput, AStopBeforeALinkIsWrittenLeavesItsFileAndRemovesTheTemporaryFile) {
  ScratchDir scratch;
  fs::create_directory(scratch.Path("real"));
  WriteFileText(scratch.Path("real/level.map"), "earlier\n");
  fs::create_symlink("real/level.map", scratch.Path("link.map"));
  std::string target = scratch.Path("link.map");
  EXPECT_EQ(StdoutOfStop([&] {
              std::FILE* stream = BeginOutput(target.c_str(), "wt");
              std::fputs("half a map", stream);
              FatalError("stopped");
            }),
            std::string(kErrorFrame) + "stopped\n");
  EXPECT_EQ(ReadFileText(scratch.Path("real/level.map")), "earlier\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"link.map", "real"}));
}

// The strategy is chosen once, from what the name leads to.
TEST(AtomicOutput, EachKindOfTargetGetsItsStrategy) {
  ScratchDir scratch;
  WriteFileText(scratch.Path("file"), "x");
  WriteFileText(scratch.Path("linked"), "x");
  fs::create_hard_link(scratch.Path("linked"), scratch.Path("second name"));
  fs::create_symlink("linked", scratch.Path("link to linked"));
  fs::create_symlink("file", scratch.Path("link to file"));
  ASSERT_EQ(mkfifo(scratch.Path("pipe").c_str(), 0600), 0);
  int reader = open(scratch.Path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const struct {
    std::string path;
    const char* mode;
    OutputStrategy strategy;
  } cases[] = {
      {scratch.Path("new"), "wb", OutputStrategy::kRename},
      {scratch.Path("file"), "wt", OutputStrategy::kRename},
      {scratch.Path("link to file"), "wb", OutputStrategy::kRename},
      {scratch.Path("second name"), "wb", OutputStrategy::kCopyInPlace},
      {scratch.Path("link to linked"), "wt", OutputStrategy::kCopyInPlace},
      {"/dev/null", "wb", OutputStrategy::kDescriptor},
      {scratch.Path("pipe"), "wt", OutputStrategy::kDescriptor},  // a map never seeks
      {scratch.Path("pipe"), "wb", OutputStrategy::kGathered},    // a level does
      {"-", "wb", OutputStrategy::kGathered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.mode);
    OutputFile output(c.path.c_str(), c.mode);
    EXPECT_EQ(output.strategy(), c.strategy);
  }
  close(reader);
  EXPECT_FALSE(fs::exists(scratch.Path("new")));
}

// An interrupt while several outputs are open removes every temporary file,
// and the signal still ends the process.
TEST(AtomicOutput, AnInterruptRemovesTheTemporaryFileOfEveryLiveOutput) {
  ScratchDir scratch;
  WriteFileText(scratch.Path("a.map"), "earlier a\n");
  WriteFileText(scratch.Path("b.bsp"), "earlier b\n");
  std::fflush(nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputFile first(scratch.Path("a.map").c_str(), "wt");
    OutputFile second(scratch.Path("b.bsp").c_str(), "wb");
    OutputFile third(scratch.Path("c.bsp").c_str(), "wb");
    std::fputs("half", first.stream());
    if (FilesIn(scratch.path()).size() != 5u) std::_Exit(3);
    raise(SIGTERM);
    std::_Exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(ReadFileText(scratch.Path("a.map")), "earlier a\n");
  EXPECT_EQ(ReadFileText(scratch.Path("b.bsp")), "earlier b\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"a.map", "b.bsp"}));
}

TEST(AtomicOutput, UnwritableDirectoryIsAnOpenError) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  ScratchDir scratch;
  fs::create_directory(scratch.Path("locked"));
  chmod(scratch.Path("locked").c_str(), 0555);
  std::string target = scratch.Path("locked/out.bsp");
  EXPECT_EQ(StdoutOfStop([&] { BeginOutput(target.c_str(), "wb"); }),
            Framed("Error opening " + target + ": " + std::strerror(EACCES)));
}
#endif

}  // namespace
