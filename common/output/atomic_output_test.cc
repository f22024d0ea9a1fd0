#include "common/output/atomic_output.h"
#include "common/output/descriptor_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
  OutputFile output(path.c_str(), mode);
  output.Open().Write(text.data(), text.size());
  output.Finish();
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
    OutputFile map(target.c_str(), "wt");
    map.Open().Write("half a map", 10);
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
    OutputFile output(target.c_str(), "wb");
    OutputSink& sink = output.Open();
    std::string expected;
    for (int i = 0; i < 40; ++i) {
      sink.Write(block.data(), block.size());
      expected += block;
      if (i % 8 == 7) sink.StartWriteback();
    }
    output.Finish();
    EXPECT_EQ(ReadFileText(c.through_link ? scratch.Path("real.map") : target), expected) << c.what;
    EXPECT_EQ(FilesIn(scratch.path()).size(), c.through_link ? 2u : 1u) << c.what;
  }

  ScratchDir scratch;
  std::string target = scratch.Path("out.map");
  WriteFileText(target, "earlier\n");
  StdoutOfStop([&] {
    OutputFile output(target.c_str(), "wb");
    OutputSink& sink = output.Open();
    for (int i = 0; i < 20; ++i) sink.Write(block.data(), block.size());
    sink.Flush();
    sink.StartWriteback();
    FatalError("BaseWindingForPlane: no axis found");
  });
  EXPECT_EQ(ReadFileText(target), "earlier\n");
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"out.map"});
  OutputSink(stdout).StartWriteback();  // not an output being replaced: nothing to do
}

// An output that is never finished, by a stop or by going out of scope, takes
// nothing with it; every live output is found by the one fatal cleanup.
TEST(AtomicOutput, UnfinishedOutputsAreDiscardedWhicheverWayTheyEnd) {
  ScratchDir scratch;
  WriteFileText(scratch.Path("a.map"), "earlier a\n");
  {
    OutputFile output(scratch.Path("a.map").c_str(), "wt");
    output.Open().Write("half", 4);
  }
  EXPECT_EQ(ReadFileText(scratch.Path("a.map")), "earlier a\n");
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"a.map"});

  WriteFileText(scratch.Path("b.bsp"), "earlier b\n");
  std::string output = StdoutOfStop([&] {
    OutputFile first(scratch.Path("a.map").c_str(), "wt");
    OutputFile second(scratch.Path("b.bsp").c_str(), "wb");
    first.Open().Write("half", 4);
    second.Open().Write("half", 4);
    EXPECT_EQ(FilesIn(scratch.path()).size(), 4u);
    FatalError("stopped");
  });
  EXPECT_EQ(output, Framed("stopped"));
  EXPECT_EQ(ReadFileText(scratch.Path("a.map")), "earlier a\n");
  EXPECT_EQ(ReadFileText(scratch.Path("b.bsp")), "earlier b\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"a.map", "b.bsp"}));
}

// Only an open output has anything to finish.
TEST(AtomicOutput, FinishingAnOutputThatIsNotOpenIsAWriteFailure) {
  ScratchDir scratch;
  std::string target = scratch.Path("out.bsp");
  EXPECT_EQ(StdoutOfStop([&] {
              OutputFile output(target.c_str(), "wb");
              output.Finish();
            }),
            Framed("File write failure"));
  EXPECT_EQ(StdoutOfStop([&] {
              OutputFile output(target.c_str(), "wb");
              output.Open();
              output.Finish();
              output.Finish();
            }),
            Framed("File write failure"));
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"out.bsp"});
}

// The plan made when the run starts does not stop it for a target that
// cannot be opened; the open does, naming the target as given.
TEST(AtomicOutput, MissingDirectoryNamesTheTargetAsGiven) {
  ScratchDir scratch;
  std::string target = scratch.Path("absent/out.bsp");
  OutputFile output(target.c_str(), "wb");
  EXPECT_EQ(StdoutOfStop([&] { output.Open(); }), Framed("Error opening " + target + ": " + std::strerror(ENOENT)));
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
    OutputFile output(target.c_str(), "wt");
    OutputSink& sink = output.Open();
    std::vector<std::string> files = FilesIn(scratch.path());
    files.erase(std::remove(files.begin(), files.end(), name), files.end());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].size(), 17u);
    EXPECT_EQ(files[0].rfind(".partial-", 0), 0u);
    EXPECT_EQ(ModeOf(scratch.Path(files[0])), 0600u);
    sink.Write("new\n", 4);
    output.Finish();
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
              OutputFile map(target.c_str(), "wt");
              map.Open().Write("half a map", 10);
              FatalError("stopped");
            }),
            std::string(kErrorFrame) + "stopped\n");
  EXPECT_EQ(ReadFileText(scratch.Path("real/level.map")), "earlier\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"link.map", "real"}));
}

// The strategy follows from what the name leads to when the output is opened.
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
      // A pipe cannot seek: a level could not get its directory, and a map
      // that stops part way would look whole.
      {scratch.Path("pipe"), "wt", OutputStrategy::kGathered},
      {scratch.Path("pipe"), "wb", OutputStrategy::kGathered},
      {"-", "wb", OutputStrategy::kGathered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.mode);
    OutputFile output(c.path.c_str(), c.mode);
    output.Open();
    EXPECT_EQ(output.strategy(), c.strategy);
  }
  close(reader);
  EXPECT_FALSE(fs::exists(scratch.Path("new")));
}

// A run plans its output as it starts and opens it only once the content is
// made; the open looks at the target again and writes for what is there
// then, so a target changed in between keeps every name and link it has.
TEST(AtomicOutput, TheOpenWritesForATargetChangedSinceThePlan) {
  using Step = std::function<void(const ScratchDir&)>;
  const Step nothing = [](const ScratchDir&) {};
  const Step add_a_name = [](const ScratchDir& s) { fs::create_hard_link(s.Path("out"), s.Path("second")); };
  const struct {
    const char* what;
    Step before_the_plan;
    Step change;
    OutputStrategy planned;
    OutputStrategy opened;
    std::vector<std::string> holding_the_output;  // names that read the new content
  } cases[] = {
      {"a second name added", nothing, add_a_name, OutputStrategy::kRename, OutputStrategy::kCopyInPlace,
       {"out", "second"}},
      {"the second name removed", add_a_name, [](const ScratchDir& s) { fs::remove(s.Path("second")); },
       OutputStrategy::kCopyInPlace, OutputStrategy::kRename, {"out"}},
      {"the file replaced by a link to another", nothing,
       [](const ScratchDir& s) {
         fs::remove(s.Path("out"));
         WriteFileText(s.Path("elsewhere"), "elsewhere\n");
         fs::create_symlink("elsewhere", s.Path("out"));
       },
       OutputStrategy::kRename, OutputStrategy::kRename, {"out", "elsewhere"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    WriteFileText(scratch.Path("out"), "earlier\n");
    c.before_the_plan(scratch);
    OutputFile output(scratch.Path("out").c_str(), "wb");
    EXPECT_EQ(output.strategy(), c.planned);
    c.change(scratch);
    output.Open().Write("new\n", 4);
    EXPECT_EQ(output.strategy(), c.opened);
    output.Finish();
    for (const std::string& name : c.holding_the_output) EXPECT_EQ(ReadFileText(scratch.Path(name)), "new\n") << name;
  }

  // A pipe put in the file's place gets the map whole, once it is finished.
  ScratchDir scratch;
  WriteFileText(scratch.Path("out"), "earlier\n");
  OutputFile output(scratch.Path("out").c_str(), "wt");
  fs::remove(scratch.Path("out"));
  ASSERT_EQ(mkfifo(scratch.Path("out").c_str(), 0600), 0);
  int reader = open(scratch.Path("out").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  output.Open().Write("new\n", 4);
  EXPECT_EQ(output.strategy(), OutputStrategy::kGathered);
  char early[8] = {};
  EXPECT_EQ(read(reader, early, sizeof early), -1);
  EXPECT_EQ(errno, EAGAIN);
  output.Finish();
  char received[8] = {};
  EXPECT_EQ(read(reader, received, sizeof received), 4);
  EXPECT_EQ(std::string(received), "new\n");
  close(reader);
}

// A name for standard output is standard output, as "-" is: the output is
// gathered, so a stop sends none of it and the messages stand alone.
TEST(AtomicOutput, AStopSendsNothingOfAnOutputNamedForStandardOutput) {
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    std::string printed = StdoutOfStop([name] {
      OutputFile output(name, "wt");
      EXPECT_EQ(output.strategy(), OutputStrategy::kGathered);
      output.Open().Write("half a map\n", 11);
      std::fputs("a message\n", stdout);
      FatalError("stopped");
    });
    EXPECT_EQ(printed, "a message\n" + Framed("stopped"));
  }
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
    first.Open().Write("half", 4);
    second.Open();
    third.Open();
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
  EXPECT_EQ(StdoutOfStop([&] { OutputFile(target.c_str(), "wb").Open(); }),
            Framed("Error opening " + target + ": " + std::strerror(EACCES)));
}
#endif

// A usage text goes to standard error when a word names standard output.
TEST(DescriptorTargets, AWordNamesStandardOutputWhenItIsADashOrReachesIt) {
  const struct {
    std::vector<std::string> words;
    bool named;
  } cases[] = {
      // Wherever it stands: an option error stops the reading before the names.
      {{"a.bsp", "-"}, true},
      {{"-q", "--bogus", "a.bsp", "-"}, true},
      {{"a.bsp", "-", "extra"}, true},
      // Only "-" alone is standard output, or a name that reaches it; an
      // option's word is no name.
      {{"a.bsp", "b.map"}, false},
      {{"a.bsp", "--", "-x"}, false},
      {{}, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(AnyWordNamesStandardOutput(test.words), test.named) << test.words.size();
  }
}

}  // namespace
