// A failing run never costs the user a file: the target keeps its earlier
// content and no partial file is left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "level/level_tables.h"
#include "testing/expected_output.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/shell_script.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Runs korvex and pellix as child processes in fresh scratch folders and judges them from outside,
// by exit status, printed text, the bytes left in the target and, in nearly every case, the exact
// list of files left in the folder. Inputs come from the level builder, and an earlier output is
// planted where its survival matters. Faults are set up around the program through the shell
// prefix in RunOptions, a shell script or a prepared input. The cases that lean on POSIX shell
// tools, pipes or file modes are left out on Windows; the last three run everywhere.
const std::string kWriteFailure = Framed("File write failure");

// The size test comes first because the subtraction is unsigned: a text shorter than the tail
// would wrap round to a huge position and make compare throw. An empty tail matches any text. Runs
// without -q print a banner and perhaps more before their error, so those tests look only at the
// end.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A level whose map is about 100 KiB, well over the file size limit below.
std::vector<uint8_t> LevelWithALargeMap() { return BuildLevelFile(SampleLevelWithBoxes(200)); }

// A level of about 200 KiB, well over the file size limit below.
std::vector<uint8_t> LargeLevel() { return BuildLevelFile(SampleLevelWithLighting(200000)); }

#ifndef _WIN32
// The shell's file size limit stands in for a full disk: writes past it fail
// with an error (the signal it would raise is ignored) instead of succeeding.
RunOptions FullDiskAfter(int kib, const std::string& directory) {
  RunOptions options;
  options.working_directory = directory;
  // POSIX counts ulimit -f in 512-byte units, hence the doubling: 64 KiB becomes 128 units, or
  // 65536 bytes. Both the limit and the ignored signal are inherited by the program the shell
  // starts. The limit holds for each file by itself, not for the folder as a whole.
  options.shell_prefix = "ulimit -f " + std::to_string(kib * 2) + " && trap '' XFSZ && ";
  return options;
}

TEST(OutputSafety, PellixOnAFullDiskKeepsTheEarlierOutput) {
  ScratchDir scratch;
  // The test process writes the 200 KiB input itself, outside the limited shell, and the limit
  // does not hinder reading it. Only what pellix writes can fail.
  WriteFileBytes(scratch.Path("in.bsp"), LargeLevel());
  std::vector<uint8_t> earlier(5000, 0x11);
  WriteFileBytes(scratch.Path("out.bsp"), earlier);
  ProgramRun run = RunProgram(PellixProgram(), {"in.bsp", "out.bsp"}, FullDiskAfter(64, scratch.path()));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, kWriteFailure)) << run.output;
  EXPECT_EQ(ReadFileBytes(scratch.Path("out.bsp")), earlier);
  // An exact listing is compared, so a partial file under any name would fail the test.
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out.bsp"}));
}

TEST(OutputSafety, KorvexOnAFullDiskKeepsTheEarlierMap) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), LevelWithALargeMap());
  WriteFileText(scratch.Path("out.map"), "earlier map\n");
  // 16 KiB is roughly a sixth of the map, so the write fails with much of the text still to come.
  ProgramRun run = RunProgram(KorvexProgram(), {"in.bsp", "out.map"}, FullDiskAfter(16, scratch.path()));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, kWriteFailure)) << run.output;
  EXPECT_EQ(ReadFileText(scratch.Path("out.map")), "earlier map\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out.map"}));
}

// A level's directory is written last, so an output that cannot seek gets
// the level only once it is whole.
TEST(OutputSafety, PellixIntoAPipeSendsTheWholeLevel) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), LargeLevel());
  std::string pellix = ProgramCommand(PellixProgram());
  // The same level written to an ordinary file is the reference for the three cases; without it
  // the byte comparison below would mean nothing.
  ASSERT_EQ(RunShellScriptIn(scratch.path(), pellix + " -q in.bsp expected.bsp"), 0);
  // Each script leaves got, log and status behind and removes its own pipe or link, so the cases
  // can share one folder and one expected listing. The named pipe needs its reader started in the
  // background first, since opening a pipe for writing blocks until someone reads; wait then lets
  // cat finish before got is compared. With /dev/stdout as the target, log takes standard error
  // alone, because standard output carries the level.
  const struct {
    const char* what;
    std::string script;
  } cases[] = {
      {"a named pipe", "mkfifo pipe && { cat pipe > got & } && " + pellix +
                           " -q in.bsp pipe > log 2>&1; echo $? > status; wait; rm pipe"},
      {"/dev/stdout on a pipe", pellix + " -q in.bsp /dev/stdout 2> log | cat > got; echo $? > status"},
      {"a link to /dev/stdout on a pipe",
       "ln -s /dev/stdout link && " + pellix + " -q in.bsp link 2> log | cat > got; echo $? > status; rm link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(RunShellScriptIn(scratch.path(), c.script), 0);
    EXPECT_EQ(ReadFileText(scratch.Path("status")), "0\n");
    EXPECT_EQ(ReadFileText(scratch.Path("log")), "");
    EXPECT_EQ(ReadFileBytes(scratch.Path("got")), ReadFileBytes(scratch.Path("expected.bsp")));
    EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"expected.bsp", "got", "in.bsp", "log", "status"}));
  }
}

// A pipe with no writer is refused at once, not waited on.
TEST(OutputSafety, APipeAsTheInputIsRefusedWithoutWaiting) {
  for (const std::string& program : {KorvexProgram(), PellixProgram()}) {
    SCOPED_TRACE(program);
    ScratchDir scratch;
    ASSERT_EQ(RunShellScriptIn(scratch.path(), "mkfifo pipe"), 0);
    RunOptions options;
    options.working_directory = scratch.path();
    // Opening a pipe for reading blocks until a writer appears. If the program did that, timeout
    // would end it after 20 seconds and exit with 124, so the expected status of 1 also proves
    // that it did not wait.
    options.shell_prefix = "timeout 20 ";
    ProgramRun run = RunProgram(program, {"-q", "pipe", "out"}, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, Framed("Error reading pipe: not a regular file"));
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"pipe"});
  }
}

// The scratch file behind "-" goes where TMPDIR says, and a folder where it
// cannot be made is named.
TEST(OutputSafety, TheScratchFileBehindDashFollowsTmpdir) {
  for (const std::string& program : {KorvexProgram(), PellixProgram()}) {
    SCOPED_TRACE(program);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SampleLevel()));
    RunOptions options;
    options.working_directory = scratch.path();
    // The folder is named but never created, which gives the ENOENT expected below. The export
    // passes the setting on to the program even where TMPDIR was not in the environment before.
    options.shell_prefix = "TMPDIR=" + scratch.Path("absent") + " && export TMPDIR && ";
    ProgramRun run = RunProgram(program, {"-q", "in.bsp", "-"}, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.error_output, Framed("Error opening -: cannot create a scratch file in " + scratch.Path("absent") +
                                       ": " + std::strerror(ENOENT)));
    // With "-" as the target the message belongs on standard error, and standard output has to
    // stay empty.
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"in.bsp"});
  }
}

// A target whose replacement the system would refuse is named before any
// work, with the reason, and stays as it was.
TEST(OutputSafety, ATargetThatCannotBeReplacedIsRefusedFirst) {
  if (geteuid() != 0) {
    // Under CI a missing privilege is a failure, so that these cases cannot drop out unnoticed;
    // elsewhere it is only a skip.
    if (std::getenv("CI") != nullptr) FAIL() << "CI runs as root, which these cases need";
    GTEST_SKIP() << "an append-only file and another user's run need root";
  }
  const struct {
    std::string program;
    std::string banner;
    bool append_only;  // otherwise: root's file in a sticky folder, written by nobody
    std::string reason;
  } cases[] = {
      {KorvexProgram(), kKorvexBanner, true, "it is append-only"},
      {PellixProgram(), kPellixBanner, true, "it is append-only"},
      {KorvexProgram(), kKorvexBanner, false, "it belongs to another user in a sticky folder"},
      {PellixProgram(), kPellixBanner, false, "it belongs to another user in a sticky folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program + ": " + c.reason);
    ScratchDir scratch;
    // The modes are set outright so that the umask has no say. The other user must be able to
    // enter the folder and read the input, and may even write to shared/out (0666). That leaves
    // the sticky bit of 01777 as the obstacle: there, only the owner of the file or folder, or
    // root, may rename over or delete an entry.
    chmod(scratch.path().c_str(), 0755);
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SampleLevel()));
    chmod(scratch.Path("in.bsp").c_str(), 0644);
    fs::create_directory(scratch.Path("shared"));
    chmod(scratch.Path("shared").c_str(), 01777);
    WriteFileText(scratch.Path("shared/out"), "earlier\n");
    chmod(scratch.Path("shared/out").c_str(), 0666);
    RunOptions options;
    options.working_directory = scratch.path();
    if (c.append_only) {
      // Some file systems have no append-only flag. The case is then passed over, but CI records a
      // failure and still goes on to the remaining cases.
      if (RunShellScriptIn(scratch.path(), "chattr +a shared/out 2>/dev/null") != 0) {
        if (std::getenv("CI") != nullptr) ADD_FAILURE() << "chattr +a is refused here";
        continue;
      }
    } else {
      // Only the program gives up root; the test keeps it, so the planted files stay root's.
      // Clearing the supplementary groups keeps root's group rights from leaking into the run.
      options.shell_prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    ProgramRun run = RunProgram(c.program, {"in.bsp", "shared/out"}, options);
    // The flag comes off before the checks, because even root cannot delete an append-only file
    // and the scratch folder could not be cleared away.
    if (c.append_only) RunShellScriptIn(scratch.path(), "chattr -a shared/out");
    EXPECT_EQ(run.exit_status, 1);
    // The whole output is compared: nothing may stand between the banner and the refusal.
    EXPECT_EQ(run.output, c.banner + Framed("Error opening shared/out: cannot replace it: " + c.reason));
    EXPECT_EQ(ReadFileText(scratch.Path("shared/out")), "earlier\n");
    EXPECT_EQ(FilesIn(scratch.Path("shared")), std::vector<std::string>{"out"});
  }
}

TEST(OutputSafety, PellixInPlaceOnAFullDiskKeepsTheLevel) {
  ScratchDir scratch;
  std::vector<uint8_t> level = LargeLevel();
  WriteFileBytes(scratch.Path("level.bsp"), level);
  // Input and target are one file here, so cutting the target short before the new level is
  // complete would destroy the only copy.
  ProgramRun run = RunProgram(PellixProgram(), {"level.bsp", "level.bsp"}, FullDiskAfter(64, scratch.path()));
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, kWriteFailure)) << run.output;
  EXPECT_EQ(ReadFileBytes(scratch.Path("level.bsp")), level);
  EXPECT_EQ(FilesIn(scratch.path()), std::vector<std::string>{"level.bsp"});
}
#endif

TEST(OutputSafety, PellixInPlaceReplacesTheLevel) {
  ScratchDir scratch;
  std::vector<uint8_t> level = LargeLevel();
  WriteFileBytes(scratch.Path("level.bsp"), level);
  WriteFileBytes(scratch.Path("copy.bsp"), level);
  RunOptions options;
  options.working_directory = scratch.path();
  // A copy taken through a separate output file shows what the in-place run has to produce.
  ASSERT_EQ(RunProgram(PellixProgram(), {"copy.bsp", "expected.bsp"}, options).exit_status, 0);
  ProgramRun run = RunProgram(PellixProgram(), {"level.bsp", "level.bsp"}, options);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(ReadFileBytes(scratch.Path("level.bsp")), ReadFileBytes(scratch.Path("expected.bsp")));
  // Guards the comparison above: if pellix left this level unchanged, a run that did nothing would
  // pass too.
  EXPECT_NE(ReadFileBytes(scratch.Path("level.bsp")), level);
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"copy.bsp", "expected.bsp", "level.bsp"}));
}

TEST(OutputSafety, KorvexStoppingWhileWritingLeavesTheEarlierMap) {
  ScratchDir scratch;
  TestLevel level = SampleLevel();
  // Comparisons with NaN are false, so no component of this normal can win as the main axis, and
  // korvex stops with the message checked below. The plane is reached from the last brush through
  // its first side.
  level.planes[level.brushsides[level.brushes.back().first_side].plane_index].normal = {NAN, NAN, NAN};
  WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(level));
  WriteFileText(scratch.Path("out.map"), "earlier map\n");
  RunOptions options;
  options.working_directory = scratch.path();
  ProgramRun run = RunProgram(KorvexProgram(), {"in.bsp", "out.map"}, options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, Framed("BaseWindingForPlane: no axis found")))
      << run.output;
  EXPECT_EQ(ReadFileText(scratch.Path("out.map")), "earlier map\n");
  EXPECT_EQ(FilesIn(scratch.path()), (std::vector<std::string>{"in.bsp", "out.map"}));
}

TEST(OutputSafety, OutputIntoAMissingFolderNamesTheTarget) {
  const struct {
    std::string program;
    std::vector<uint8_t> level;
    const char* output;
  } cases[] = {{KorvexProgram(), LevelWithALargeMap(), "absent/out.map"},
               {PellixProgram(), LargeLevel(), "absent/out.bsp"}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.output);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), test.level);
    // No working directory is set for this run, so both paths are given in full, and the message
    // must repeat the target exactly as it was passed, not some temporary name.
    std::string target = scratch.Path(test.output);
    ProgramRun run = RunProgram(test.program, {scratch.Path("in.bsp"), target});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(EndsWith(run.output, Framed("Error opening " + target + ": " + std::strerror(ENOENT))))
        << run.output;
  }
}

}  // namespace
