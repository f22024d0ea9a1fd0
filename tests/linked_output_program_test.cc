// A target that is a link, or one name of several, gets the new content
// whole or keeps the old, after any failure; and the one copy that can be cut
// short leaves a complete copy that its message names.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/shell_script.h"

namespace fs = std::filesystem;

namespace {

struct Tool {
  const char* name;
  std::string program;
  std::vector<uint8_t> level;
};

// A map of about 100 KiB and a level of about 200 KiB: both take more than
// one block of the in-place copy.
std::vector<Tool> Tools() {
  return {{"korvex", KorvexProgram(), BuildLevelFile(SampleLevelWithBoxes(200))},
          {"pellix", PellixProgram(), BuildLevelFile(SampleLevelWithLighting(200000))}};
}

// What the tool writes for its level to a plain new file, and what it prints.
struct Reference {
  std::vector<uint8_t> bytes;
  std::string output;
};
Reference ReferenceRun(const Tool& tool) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), tool.level);
  RunOptions options;
  options.working_directory = scratch.path();
  ProgramRun run = RunProgram(tool.program, {"in.bsp", "out"}, options);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  return {ReadFileBytes(scratch.Path("out")), run.output};
}

const std::vector<uint8_t> kEarlier(5000, 0x11);

// Both names of a file with two get the new content, on every host.
TEST(LinkedOutput, BothNamesOfAHardLinkedTargetGetTheNewContent) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    Reference reference = ReferenceRun(tool);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), tool.level);
    WriteFileBytes(scratch.Path("first"), kEarlier);
    fs::create_hard_link(scratch.Path("first"), scratch.Path("out"));
    RunOptions options;
    options.working_directory = scratch.path();
    ProgramRun run = RunProgram(tool.program, {"in.bsp", "out"}, options);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(scratch.Path("first")), reference.bytes);
    EXPECT_EQ(ReadFileBytes(scratch.Path("out")), reference.bytes);
#ifndef _WIN32
    // The C runtime of Windows counts every file's names as one.
    EXPECT_EQ(fs::hard_link_count(scratch.Path("out")), 2u);
#endif
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"first", "in.bsp", "out"}));
  }
}

#ifndef _WIN32
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : FilesIn(folder)) {
    if (name.rfind(".partial-", 0) == 0) found.push_back(name);
  }
  return found;
}

TEST(LinkedOutput, ALinkedTargetGetsTheWholeNewContentAndStaysLinked) {
  enum Shape { kSymbolicLink, kChainOfLinks, kDanglingLink, kSecondHardLink };
  const struct {
    const char* what;
    Shape shape;
  } cases[] = {
      {"symbolic link into another folder", kSymbolicLink},
      {"a link to a link", kChainOfLinks},
      {"dangling link", kDanglingLink},
      {"one of two hard links", kSecondHardLink},
  };
  for (const Tool& tool : Tools()) {
    Reference reference = ReferenceRun(tool);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool.name) + ": " + c.what);
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), tool.level);
      fs::create_directory(scratch.Path("real"));
      if (c.shape != kDanglingLink) WriteFileBytes(scratch.Path("real/file"), kEarlier);
      switch (c.shape) {
        case kSymbolicLink:
        case kDanglingLink:
          fs::create_symlink("real/file", scratch.Path("out"));
          break;
        case kChainOfLinks:
          fs::create_symlink("../real/file", scratch.Path("real/middle"));
          fs::create_symlink("real/middle", scratch.Path("out"));
          break;
        case kSecondHardLink:
          fs::create_hard_link(scratch.Path("real/file"), scratch.Path("out"));
          break;
      }
      RunOptions options;
      options.working_directory = scratch.path();
      ProgramRun run = RunProgram(tool.program, {"in.bsp", "out"}, options);
      EXPECT_EQ(run.exit_status, 0) << run.output;
      EXPECT_EQ(run.output, reference.output);
      EXPECT_EQ(ReadFileBytes(scratch.Path("real/file")), reference.bytes);
      EXPECT_EQ(ReadFileBytes(scratch.Path("out")), reference.bytes);
      if (c.shape == kSecondHardLink) {
        EXPECT_TRUE(fs::equivalent(scratch.Path("out"), scratch.Path("real/file")));
        EXPECT_EQ(fs::hard_link_count(scratch.Path("out")), 2u);
      } else {
        EXPECT_TRUE(fs::is_symlink(scratch.Path("out")));
      }
      EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out", "real"}));
      EXPECT_EQ(FilesIn(scratch.Path("real")), c.shape == kChainOfLinks ? (std::vector<std::string>{"file", "middle"})
                                                                        : std::vector<std::string>{"file"});
    }
  }
}

// pellix over its own input, through each kind of link.
TEST(LinkedOutput, PellixOverALinkedInputReplacesTheLevelItNames) {
  Tool pellix = Tools()[1];
  Reference reference = ReferenceRun(pellix);
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "hard link" : "symbolic link");
    ScratchDir scratch;
    fs::create_directory(scratch.Path("maps"));
    WriteFileBytes(scratch.Path("maps/level.bsp"), pellix.level);
    if (hard) {
      fs::create_hard_link(scratch.Path("maps/level.bsp"), scratch.Path("level.bsp"));
    } else {
      fs::create_symlink("maps/level.bsp", scratch.Path("level.bsp"));
    }
    RunOptions options;
    options.working_directory = scratch.path();
    ProgramRun run = RunProgram(pellix.program, {"level.bsp", "level.bsp"}, options);
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(ReadFileBytes(scratch.Path("maps/level.bsp")), reference.bytes);
    EXPECT_EQ(fs::is_symlink(scratch.Path("level.bsp")), !hard);
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"level.bsp", "maps"}));
    EXPECT_EQ(FilesIn(scratch.Path("maps")), std::vector<std::string>{"level.bsp"});
  }
}

TEST(LinkedOutput, ALoopOfLinksIsAnOpenError) {
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), tool.level);
    fs::create_symlink("second", scratch.Path("out"));
    fs::create_symlink("out", scratch.Path("second"));
    RunOptions options;
    options.working_directory = scratch.path();
    ProgramRun run = RunProgram(tool.program, {"in.bsp", "out"}, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(EndsWith(run.output, Framed(std::string("Error opening out: ") + std::strerror(ELOOP)))) << run.output;
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out", "second"}));
  }
}

// A link in a sticky folder that anyone may write to is followed only when
// it belongs to the one who runs the program or to the folder's owner.
// Root can give a link to another user; an ordinary user is tried as well,
// through setpriv.
TEST(LinkedOutput, ALinkInASharedStickyFolderIsFollowedOnlyWhereTheSystemWould) {
  if (geteuid() != 0) {
    if (std::getenv("CI") != nullptr) FAIL() << "CI runs as root, which these cases need";
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  const uid_t kNobody = 65534;
  const uid_t kStranger = 54321;
  const struct {
    const char* what;
    bool as_nobody;
    uid_t link_owner;
    bool followed;
  } cases[] = {
      {"root's own link", false, 0, true},
      {"another user's link", false, kNobody, false},
      {"nobody's own link", true, kNobody, true},
      {"the folder owner's link", true, 0, true},
      {"a stranger's link", true, kStranger, false},
  };
  Tool korvex = Tools()[0];
  Reference reference = ReferenceRun(korvex);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    chmod(scratch.path().c_str(), 0755);
    WriteFileBytes(scratch.Path("in.bsp"), korvex.level);
    chmod(scratch.Path("in.bsp").c_str(), 0644);
    fs::create_directory(scratch.Path("shared"));
    chmod(scratch.Path("shared").c_str(), 01777);
    fs::create_directory(scratch.Path("real"));
    chmod(scratch.Path("real").c_str(), 0777);
    WriteFileBytes(scratch.Path("real/file.map"), kEarlier);
    chmod(scratch.Path("real/file.map").c_str(), 0666);
    fs::create_symlink("../real/file.map", scratch.Path("shared/out.map"));
    ASSERT_EQ(lchown(scratch.Path("shared/out.map").c_str(), c.link_owner, static_cast<gid_t>(-1)), 0);
    RunOptions options;
    options.working_directory = scratch.path();
    if (c.as_nobody) options.shell_prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    ProgramRun run = RunProgram(korvex.program, {"in.bsp", "shared/out.map"}, options);
    if (c.followed) {
      EXPECT_EQ(run.exit_status, 0) << run.output;
      EXPECT_EQ(ReadFileBytes(scratch.Path("real/file.map")), reference.bytes);
    } else {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_TRUE(EndsWith(run.output, Framed(std::string("Error opening shared/out.map: ") + std::strerror(EACCES))))
          << run.output;
      EXPECT_EQ(ReadFileBytes(scratch.Path("real/file.map")), kEarlier);
    }
    EXPECT_TRUE(fs::is_symlink(scratch.Path("shared/out.map")));
    EXPECT_EQ(FilesIn(scratch.Path("shared")), std::vector<std::string>{"out.map"});
    EXPECT_EQ(FilesIn(scratch.Path("real")), std::vector<std::string>{"file.map"});
  }
}

// A private mount namespace with a small tmpfs is a full disk that only this
// test sees. Where the system offers none, the cases are skipped, except in
// CI, which runs as root on a system that has them.
bool SmallDisksAvailable() {
  static const bool available = RunShellScript("unshare -m true 2>/dev/null") == 0;
  return available;
}

// Runs commands in a private mount namespace where scratch/disk is a tmpfs of
// kib KiB, with the tool's output in scratch/log and its status in
// scratch/status; what disk held then is copied, links and all, to
// scratch/after.
void RunOnSmallDisk(const ScratchDir& scratch, long kib, const std::string& setup, const std::string& command) {
  fs::create_directory(scratch.Path("disk"));
  fs::create_directory(scratch.Path("after"));
  std::string script = "cd " + ShellQuoted(scratch.path()) + " && unshare -m sh -c " +
                       ShellQuoted("mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs disk && " + setup + " && (" +
                             command + ") > log 2>&1; echo $? > status; cp -a disk/. after/");
  ASSERT_EQ(RunShellScript(script), 0) << script;
}

long KiB(size_t bytes) { return static_cast<long>((bytes + 1023) / 1024); }

TEST(LinkedOutput, OnAFullDiskEveryLinkedTargetKeepsItsEarlierContent) {
  if (!SmallDisksAvailable()) {
    if (std::getenv("CI") != nullptr) FAIL() << "unshare -m is not available in CI";
    GTEST_SKIP() << "no private mount namespace here";
  }
  enum Shape { kHardLink, kSparseHardLink, kSymbolicLinkOntoTheDisk, kInputHardLinked };
  for (const Tool& tool : Tools()) {
    Reference reference = ReferenceRun(tool);
    size_t earlier_size = 8192;
    // A sparse target longer than the new content, whose first 8 KiB alone
    // take room: the copy over it needs room for all but those.
    size_t sparse_length = reference.bytes.size() + 8192;
    const struct {
      const char* what;
      Shape shape;
      long disk_kib;  // the room there is
    } cases[] = {
        // No room for the temporary file beside the target.
        {"hard link, no room for the new content", kHardLink, KiB(earlier_size) + KiB(reference.bytes.size()) / 2},
        // The temporary file fits, but the target cannot grow to its length.
        {"hard link, no room to grow the target", kHardLink,
         KiB(earlier_size) + KiB(reference.bytes.size()) + KiB(reference.bytes.size() - earlier_size) / 2},
        {"hard link with holes, no room to fill them", kSparseHardLink,
         KiB(earlier_size) + KiB(reference.bytes.size()) + KiB(reference.bytes.size() - earlier_size) / 2},
        {"symbolic link to a file on the full disk", kSymbolicLinkOntoTheDisk,
         KiB(earlier_size) + KiB(reference.bytes.size()) / 2},
        {"input over itself, hard-linked", kInputHardLinked, KiB(tool.level.size()) + KiB(reference.bytes.size()) / 2},
    };
    for (const auto& c : cases) {
      if (c.shape == kInputHardLinked && std::string(tool.name) != "pellix") continue;
      SCOPED_TRACE(std::string(tool.name) + ": " + c.what);
      ScratchDir scratch;
      WriteFileBytes(scratch.Path("in.bsp"), tool.level);
      std::vector<uint8_t> earlier(earlier_size, 0x22);
      WriteFileBytes(scratch.Path("earlier"), earlier);
      std::string setup;
      std::string command = ProgramCommand(tool.program) + " ../in.bsp out";
      std::vector<std::string> names;
      switch (c.shape) {
        case kHardLink:
          setup = "cp earlier disk/file && ln disk/file disk/out";
          command = "cd disk && " + command;
          names = {"file", "out"};
          break;
        case kSparseHardLink:
          setup = "cp earlier disk/file && truncate -s " + std::to_string(sparse_length) +
                  " disk/file && ln disk/file disk/out";
          command = "cd disk && " + command;
          names = {"file", "out"};
          earlier.resize(sparse_length, 0);
          break;
        case kSymbolicLinkOntoTheDisk:
          setup = "cp earlier disk/file && ln -s disk/file out";
          command = ProgramCommand(tool.program) + " in.bsp out";
          names = {"file"};
          break;
        case kInputHardLinked:
          setup = "cp in.bsp disk/level.bsp && ln disk/level.bsp disk/other.bsp";
          command = "cd disk && " + ProgramCommand(tool.program) + " level.bsp level.bsp";
          names = {"level.bsp", "other.bsp"};
          earlier = tool.level;
          break;
      }
      RunOnSmallDisk(scratch, c.disk_kib, setup, command);
      EXPECT_EQ(ReadFileText(scratch.Path("status")), "1\n");
      std::string log = ReadFileText(scratch.Path("log"));
      EXPECT_TRUE(EndsWith(log, Framed("File write failure"))) << log;
      EXPECT_EQ(FilesIn(scratch.Path("after")), names);
      for (const std::string& name : names) EXPECT_EQ(ReadFileBytes(scratch.Path("after/" + name)), earlier) << name;
      if (c.shape == kSymbolicLinkOntoTheDisk) {
        EXPECT_TRUE(fs::is_symlink(scratch.Path("out")));
      }
    }
  }
}

// The tests' own pellix, whose in-place copy the environment can hold or
// fail once its first block is over the target.
std::string HeldCopyPellix() { return HELD_COPY_PELLIX; }

constexpr size_t kCopyBlock = 1 << 16;

// A target of two names, larger than the new level, so its old tail shows.
struct HardLinkedTarget {
  ScratchDir scratch;
  std::vector<uint8_t> earlier = std::vector<uint8_t>(300000, 0x33);
  std::vector<uint8_t> expected;
  explicit HardLinkedTarget(const Tool& pellix) {
    expected = ReferenceRun(pellix).bytes;
    WriteFileBytes(scratch.Path("in.bsp"), pellix.level);
    WriteFileBytes(scratch.Path("out.bsp"), earlier);
    fs::create_hard_link(scratch.Path("out.bsp"), scratch.Path("other.bsp"));
  }
  // What a copy stopped after its first block leaves in the target.
  std::vector<uint8_t> CutAfterTheFirstBlock() const {
    std::vector<uint8_t> cut(expected.begin(), expected.begin() + kCopyBlock);
    cut.insert(cut.end(), earlier.begin() + kCopyBlock, earlier.end());
    return cut;
  }
};

TEST(LinkedOutput, ACopyInPlaceThatFailsKeepsTheCompleteOutputAndNamesIt) {
  HardLinkedTarget target(Tools()[1]);
  ASSERT_GT(target.expected.size(), kCopyBlock);
  RunOptions options;
  options.working_directory = target.scratch.path();
  options.shell_prefix = "trap '' XFSZ && HELD_COPY_LIMIT=" + std::to_string(kCopyBlock) + " && export HELD_COPY_LIMIT && ";
  ProgramRun run = RunProgram(HeldCopyPellix(), {"in.bsp", "out.bsp"}, options);
  EXPECT_EQ(run.exit_status, 1);
  std::vector<std::string> kept = Temporaries(target.scratch.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(EndsWith(run.output, Framed("Error writing out.bsp: " + std::string(std::strerror(EFBIG)) +
                                          "; the complete output is kept in " + kept[0])))
      << run.output;
  EXPECT_EQ(ReadFileBytes(target.scratch.Path(kept[0])), target.expected);
  EXPECT_EQ(ReadFileBytes(target.scratch.Path("out.bsp")), target.CutAfterTheFirstBlock());
  EXPECT_TRUE(fs::equivalent(target.scratch.Path("out.bsp"), target.scratch.Path("other.bsp")));
}

// A kill that no program can catch, during the copy, leaves the target cut
// and the complete copy beside it; an interrupt waits for the copy to end.
TEST(LinkedOutput, ASignalDuringTheCopyInPlace) {
  const struct {
    const char* signal;
    int status;
  } cases[] = {{"KILL", 128 + 9}, {"TERM", 128 + 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    HardLinkedTarget target(Tools()[1]);
    std::string script = "cd " + ShellQuoted(target.scratch.path()) +
                         " || exit 1; HELD_COPY_MARKER=marker HELD_COPY_RELEASE=release " + ProgramCommand(HeldCopyPellix()) +
                         " in.bsp out.bsp > log 2>&1 & pid=$!; i=0; "
                         "while [ ! -e marker ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done; "
                         "kill -" + std::string(c.signal) + " $pid; sleep 0.1; touch release; wait $pid; echo $? > status";
    ASSERT_EQ(RunShellScript(script), 0);
    EXPECT_EQ(ReadFileText(target.scratch.Path("status")), std::to_string(c.status) + "\n");
    std::string temporary = ReadFileText(target.scratch.Path("marker"));
    std::vector<std::string> left = Temporaries(target.scratch.path());
    if (std::string(c.signal) == "KILL") {
      ASSERT_EQ(left, std::vector<std::string>{temporary});
      EXPECT_EQ(ReadFileBytes(target.scratch.Path(temporary)), target.expected);
      EXPECT_EQ(ReadFileBytes(target.scratch.Path("out.bsp")), target.CutAfterTheFirstBlock());
    } else {
      EXPECT_TRUE(left.empty());
      EXPECT_EQ(ReadFileBytes(target.scratch.Path("out.bsp")), target.expected);
    }
    EXPECT_TRUE(fs::equivalent(target.scratch.Path("out.bsp"), target.scratch.Path("other.bsp")));
  }
}

#endif

}  // namespace
