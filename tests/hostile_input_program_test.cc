// Levels and file systems set up by someone else: includes that would escape
// the working directory, block or explode, and output names that are links,
// descriptors or files the caller may not write. Every refusal ends in the
// framed message with exit status 1 and leaves every file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "testing/ci_environment.h"
#include "testing/file_bytes.h"
#include "testing/expected_output.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"
#include "testing/shared_leaf_tree_level.h"

namespace fs = std::filesystem;

namespace {

// The size check comes first because text.size() - tail.size() is unsigned and would wrap to a
// huge position when tail is the longer one; such a tail gives false.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Every entry below folder: a file's bytes, a link's text, or a folder mark,
// so a comparison shows any change, any new file and any file left behind.
// Links are never followed, not even to look at their type.
void AddFolderState(const fs::path& root, const fs::path& folder, std::map<std::string, std::string>& state) {
  // The iterator promises no order, but the map sorts by name, so two snapshots of the same folder
  // compare equal however the entries came.
  for (const auto& entry : fs::directory_iterator(folder)) {
    // Keys are relative to the root and not to the folder being read, so files of the same name in
    // different folders stay apart: root/work/in.bsp is kept as "work/in.bsp".
    std::string name = entry.path().lexically_relative(root).string();
    fs::file_status status = entry.symlink_status();
    // As status describes the link itself, a link to a folder is not taken for a folder below. The
    // walk therefore stays inside root and ends even when a link points to itself, as loop.map
    // does.
    if (fs::is_symlink(status)) {
      state[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status) && fs::file_size(entry.path()) > (16u << 20)) {
      // Above 16 MiB just the size is recorded, so that the sparse 1 GiB file of the include cases
      // isn't read into memory for each snapshot. A change of content at the same size goes
      // unnoticed for such a file.
      state[name] = "(large file of " + std::to_string(fs::file_size(entry.path())) + " bytes)";
    } else if (fs::is_regular_file(status)) {
      state[name] = ReadFileText(entry.path().string());
    } else if (fs::is_directory(status)) {
      // The mark makes an empty folder show up too; without it a folder made by the program and
      // left empty would go unseen.
      state[name] = "(folder)";
      AddFolderState(root, entry.path(), state);
    } else {
      // Pipes end up here and are not opened, since opening a pipe for reading waits until some
      // process opens it for writing.
      state[name] = "(special file)";
    }
  }
}

// Returns a value that can be compared with ==. It covers names, contents, link texts and kinds of
// entry, but not modes, owners or times; FactsOf reads modes and owners where a case needs them.
std::map<std::string, std::string> FolderState(const std::string& folder) {
  std::map<std::string, std::string> state;
  AddFolderState(folder, folder, state);
  return state;
}

TEST(HostileOutputs, AnEmptyOutputNameIsAMissingFile) {
  for (const std::string& program : {KorvexProgram(), PellixProgram()}) {
    SCOPED_TRACE(program);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SampleLevel()));
    RunOptions options;
    options.working_directory = scratch.path();
    // Taken once in.bsp is in place and before the run, so the comparison at the end demands that
    // the folder still holds that file unchanged and nothing else.
    auto before = FolderState(scratch.path());
    ProgramRun run = RunProgram(program, {"in.bsp", ""}, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(EndsWith(run.output, std::string(kErrorFrame) + "Error opening : " + std::strerror(ENOENT) + "\n"))
        << run.output;
    EXPECT_EQ(FolderState(scratch.path()), before);
  }
}

// An empty range reads no leaf brush, wherever it starts.
TEST(HostileLevels, AnEmptyLeafBrushRangePastTheTableIsAccepted) {
  TestLevel level;
  level.entities = "{\n\"classname\" \"worldspawn\"\n}\n";
  level.AddTexInfo("e1u1/floor", {1, 0, 0}, 0, {0, -1, 0}, 0);
  int listed = level.AddLeaf({static_cast<uint16_t>(level.AddBoxBrush({0, 0, 0}, {16, 16, 16}))});
  LevelLeaf empty{};
  // The rest of the leaf keeps its value-initialised fields, so just the start of the range is out
  // of the ordinary: 65535 lies far past the few leaf brushes this level has.
  empty.first_leaf_brush = 65535;
  // Appended directly after AddLeaf, because the node below refers to this leaf as listed + 1.
  // Adding another leaf in between would make that reference name the wrong one.
  level.leafs.push_back(empty);
  // Both leafs hang from the root node, so the empty one is part of the model's tree and not just
  // an unused entry in the table.
  level.AddModelWithRoot(level.AddNode(LeafReference(listed), LeafReference(listed + 1)));
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(level));
  RunOptions options;
  options.working_directory = scratch.path();
  ProgramRun run = RunProgram(KorvexProgram(), {"in.bsp", "out.map"}, options);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  // These are three points of the plane x = 16, the far side of the box from 0 to 16. Finding them
  // shows that the brush of the ordinary leaf was still written, which exit status 0 alone would
  // not.
  EXPECT_NE(ReadFileText(scratch.Path("out.map")).find("(16 -8192 8192) (16 8192 8192) (16 8192 -8192) e1u1/floor"),
            std::string::npos);
}

#ifdef _WIN32
// The read-only attribute is what an ordinary write would trip over.
TEST(HostileOutputs, AReadOnlyTargetIsRefused) {
  ScratchDir scratch;
  WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SampleLevel()));
  WriteFileText(scratch.Path("ro.map"), "earlier\n");
  // On Windows, permissions without a write bit set the file's read-only attribute.
  fs::permissions(scratch.Path("ro.map"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunOptions options;
  options.working_directory = scratch.path();
  auto before = FolderState(scratch.path());
  ProgramRun run = RunProgram(KorvexProgram(), {"in.bsp", "ro.map"}, options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(EndsWith(run.output, std::string(kErrorFrame) + "Error opening ro.map: " + std::strerror(EACCES) + "\n"))
      << run.output;
  EXPECT_EQ(FolderState(scratch.path()), before);
  // Windows refuses an ordinary delete of a read-only file, so the attribute is taken off again
  // before the scratch folder goes away. The checks above are EXPECTs, which don't leave the test,
  // so this line is reached after a failed one too.
  fs::permissions(scratch.Path("ro.map"), fs::perms::owner_write, fs::perm_options::add);
}
#endif

#ifndef _WIN32
// Serves as both user and group number. setpriv takes it as a number, while runuser goes by the
// name nobody, so with runuser that account must have this number to own the files handed over.
constexpr uid_t kNobody = 65534;

// A prefix that runs the program as the unprivileged user nobody, or empty
// when this process cannot switch users.
std::string AsNobody() {
  // Switching to another user takes root. The empty result tells the caller to leave out the cases
  // that need an unprivileged user.
  if (geteuid() != 0) return "";
  // The prefix ends in a space because the program's command follows it directly. --clear-groups
  // drops root's supplementary groups, which could otherwise still grant access to files of those
  // groups.
  if (access("/usr/bin/setpriv", X_OK) == 0 || access("/bin/setpriv", X_OK) == 0) {
    return "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) + " --clear-groups ";
  }
  if (access("/usr/sbin/runuser", X_OK) == 0 || access("/sbin/runuser", X_OK) == 0) return "runuser -u nobody -- ";
  return "";
}

// A working folder that nobody may use: the scratch folder itself stays the
// test's, and "work" inside it belongs to nobody.
std::string WorkFolderFor(const ScratchDir& scratch, bool unprivileged) {
  // Temporary folders are often closed to other users. Mode 0755 lets nobody pass through to
  // "work" but not create anything in the scratch folder itself.
  fs::permissions(scratch.path(), fs::perms(0755));
  std::string work = scratch.Path("work");
  fs::create_directory(work);
  // Owning the folder lets nobody create files in it, so a refusal must come from what the case
  // itself sets up. ADD_FAILURE is used because the ASSERT macros return without a value and don't
  // compile in a function that returns one.
  if (unprivileged && chown(work.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "cannot hand " << work << " over";
  return work;
}

// lchown changes a link itself and not the file it names; the case of link.map depends on this, as
// roots.map must stay root's. A failed ASSERT leaves just this function, and the caller carries
// on.
void GiveToNobody(const std::string& path) { ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path; }

// A level whose entity text starts with text.
void WriteLevelWithEntityText(const std::string& path, const std::string& text) {
  // The text goes ahead of the worldspawn entity, so an $include in it is met before any entity,
  // and the entities after it are well formed.
  TestLevel level;
  level.entities = text + "{\n\"classname\" \"worldspawn\"\n}\n";
  WriteFileBytes(path, BuildLevelFile(level));
}

// One refused include: prepare fills the work folder, entity_text goes to the front of the level's
// entities, and message is what must follow the error frame at the very end of the output.
struct IncludeCase {
  const char* name;
  std::function<void(const std::string& work)> prepare;
  std::string entity_text;
  std::string message;
  const char* not_shown = nullptr;  // text of a file that must never reach the output
};

TEST(HostileIncludes, RefusalsEndCleanlyWithoutReadingOrWaiting) {
  const std::string refusal = ": an included file must lie inside the working directory";
  const std::string files_limit = ": one run may include at most 4096 files (MAX_INCLUDE_DIRECTIVES)";
  const std::string bytes_limit =
      ": one run may include at most 67108864 bytes of text (MAX_INCLUDED_BYTES, 64 MiB)";
  std::string many_directives;
  // The loop includes 4096 itself and so writes 4097 directives, one more than allowed. They name
  // an empty file, which keeps the limit on bytes out of play.
  for (int i = 0; i <= 4096; ++i) many_directives += "$include empty.txt\n";
  const IncludeCase cases[] = {
      {"link out of the working directory",
       [](const std::string& work) {
         fs::create_directory(work + "/../elsewhere");
         WriteFileText(work + "/../elsewhere/netrc", "\"machine\" \"login me password hunter2\"\n");
         // A relative link is resolved from the folder that holds it, so this one leads to the
         // folder beside work. That folder lies inside the scratch folder and is covered by the
         // snapshot.
         fs::create_symlink("../elsewhere/netrc", work + "/textures.inc");
       },
       "$include textures.inc\n", "PushScriptFile: refusing to include textures.inc" + refusal, "hunter2"},
      {"folder that is a link out",
       [](const std::string& work) {
         fs::create_directory(work + "/../elsewhere");
         WriteFileText(work + "/../elsewhere/inc.txt", "\"leaked\" \"secret\"\n");
         // Here the included file is an ordinary one and the link is the folder on the way to it,
         // so looking at the last part of the path alone would not reveal that it lies outside.
         fs::create_symlink("../elsewhere", work + "/maps");
       },
       "$include maps/inc.txt\n", "PushScriptFile: refusing to include maps/inc.txt" + refusal, "secret"},
      {"pipe", [](const std::string& work) { ASSERT_EQ(mkfifo((work + "/fifo").c_str(), 0644), 0); },
       "$include fifo\n", "PushScriptFile: refusing to include fifo" + refusal},
      {"folder", [](const std::string& work) { fs::create_directory(work + "/sub"); }, "$include sub\n",
       "PushScriptFile: refusing to include sub" + refusal},
      {"one directive past the limit", [](const std::string& work) { WriteFileText(work + "/empty.txt", ""); },
       many_directives, "PushScriptFile: refusing to include empty.txt" + files_limit},
      {"sparse file of 1 GiB",
       [](const std::string& work) {
         WriteFileText(work + "/sparse", "");
         // 1 << 30 is 1073741824 bytes, sixteen times the limit of 67108864, yet a file extended
         // this way takes up next to no disk space where sparse files are supported.
         fs::resize_file(work + "/sparse", uintmax_t{1} << 30);
       },
       "$include sparse\n", "PushScriptFile: refusing to include sparse" + bytes_limit},
      {"sparse files that pass the limit together",
       [](const std::string& work) {
         WriteFileText(work + "/a", "$include b\n$include b\n");
         WriteFileText(work + "/b", "");
         // Each inclusion of b is 40 MiB and fits under the 64 MiB limit alone, but two make 80
         // MiB. The refusal thus depends on a total kept over the whole run, even when the same
         // file comes twice.
         fs::resize_file(work + "/b", uintmax_t{40} << 20);
       },
       "$include a\n", "PushScriptFile: refusing to include b" + bytes_limit},
  };
  for (const IncludeCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchDir scratch;
    std::string work = WorkFolderFor(scratch, false);
    test.prepare(work);
    WriteLevelWithEntityText(work + "/in.bsp", test.entity_text);
    // The snapshot covers the whole scratch folder and not just work, so it also shows a change in
    // the folder outside that the links lead to. It also demands that no out.map appears.
    auto before = FolderState(scratch.path());
    RunOptions options;
    options.working_directory = work;
    // A pipe that is opened before its type is checked would wait forever.
    options.shell_prefix = "timeout 60 ";
    ProgramRun run = RunProgram(KorvexProgram(), {"in.bsp", "out.map"}, options);
    // timeout reports status 124 for a program it had to stop, so a run that hangs on the pipe
    // fails here instead of blocking the whole test.
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(EndsWith(run.output, kErrorFrame + test.message + "\n")) << run.output.substr(0, 2000);
    if (test.not_shown != nullptr) {
      EXPECT_EQ(run.output.find(test.not_shown), std::string::npos);
    }
    EXPECT_EQ(FolderState(scratch.path()), before);
  }
}

// A level whose map grows with the brush count: 200 brushes make about
// 100 KiB of map, and 7000 make the world print more progress than a pipe
// holds.
std::vector<uint8_t> LevelWithALargeMap(int brush_count) { return BuildLevelFile(SampleLevelWithBoxes(brush_count)); }

// The level must stay larger than the file size limit of the pellix case below, which is at most
// 128 KiB; otherwise the write would succeed and there would be no refusal to check.
std::vector<uint8_t> LargeLevel() { return BuildLevelFile(SampleLevelWithLighting(300000)); }

// One refused output. pellix chooses the program and the level that goes with it; unprivileged
// hands the work folder to nobody and runs the program as that user, as root is not held back by
// permission bits.
struct RefusedOutputCase {
  const char* name;
  bool pellix;
  bool unprivileged;
  // Sets up the work folder (which holds in.bsp) and returns the output name.
  std::function<std::string(const std::string& work)> prepare;
  std::string shell_prefix;
  std::string message;
};

TEST(HostileOutputs, RefusalsLeaveTheTargetAndTheInputAsTheyWere) {
  const std::string nobody = AsNobody();
  const RefusedOutputCase cases[] = {
      {"write-protected target", false, true,
       [](const std::string& work) {
         WriteFileText(work + "/ro.map", "earlier\n");
         GiveToNobody(work + "/ro.map");
         // The folder belongs to nobody, so putting a new file in place by renaming would be
         // permitted. Just the file's own mode stands against it, and the refusal shows that this
         // mode is respected.
         fs::permissions(work + "/ro.map", fs::perms(0444));
         return std::string("ro.map");
       },
       "", "Error opening ro.map: " + std::string(std::strerror(EACCES))},
      {"write-protected level", true, true,
       [](const std::string& work) {
         fs::copy_file(work + "/in.bsp", work + "/level.bsp");
         GiveToNobody(work + "/level.bsp");
         fs::permissions(work + "/level.bsp", fs::perms(0444));
         return std::string("level.bsp");
       },
       "", "Error opening level.bsp: " + std::string(std::strerror(EACCES))},
      {"writable file in a read-only folder", false, true,
       [](const std::string& work) {
         fs::create_directory(work + "/locked");
         WriteFileText(work + "/locked/out.map", "earlier\n");
         GiveToNobody(work + "/locked/out.map");
         GiveToNobody(work + "/locked");
         // The file inside can be written, but a folder of mode 0555 takes no new entries, so no
         // temporary file can be made beside it. The mode is set last, once everything in the
         // folder is in place.
         fs::permissions(work + "/locked", fs::perms(0555));
         return std::string("locked/out.map");
       },
       "",
       "Error opening locked/out.map: cannot create a temporary file beside it: " +
           std::string(std::strerror(EACCES))},
      {"new file in a read-only folder", true, true,
       [](const std::string& work) {
         fs::create_directory(work + "/locked");
         GiveToNobody(work + "/locked");
         fs::permissions(work + "/locked", fs::perms(0555));
         // With the same locked folder but no existing target, the expected message is the plain
         // opening error, without the words about a temporary file.
         return std::string("locked/new.bsp");
       },
       "", "Error opening locked/new.bsp: " + std::string(std::strerror(EACCES))},
      {"link to a file the caller may not write", false, true,
       [](const std::string& work) {
         WriteFileText(work + "/roots.map", "root's own\n");
         fs::permissions(work + "/roots.map", fs::perms(0644));
         fs::create_symlink("roots.map", work + "/link.map");
         // Nobody owns the link and the folder around it and could replace the link, but has no
         // write access to roots.map. The refusal must therefore come from the file the link leads
         // to.
         GiveToNobody(work + "/link.map");
         return std::string("link.map");
       },
       "", "Error opening link.map: " + std::string(std::strerror(EACCES))},
      {"link loop", false, false,
       [](const std::string& work) {
         // The link names itself, so following it ends in ELOOP.
         fs::create_symlink("loop.map", work + "/loop.map");
         return std::string("loop.map");
       },
       "", "Error opening loop.map: " + std::string(std::strerror(ELOOP))},
      {"korvex past the file size limit", false, false,
       [](const std::string& work) {
         // Shells count ulimit -f in blocks of 512 or 1024 bytes, so 32 allows at most 32 KiB,
         // less than the roughly 100 KiB map of 200 brushes. A write past the limit raises
         // SIGXFSZ, which ends a process by default; exit status 1 is thus reached only if that
         // signal doesn't kill the program.
         WriteFileText(work + "/out.map", "earlier\n");
         return std::string("out.map");
       },
       "ulimit -f 32 && ", "File write failure"},
      {"pellix past the file size limit", true, false,
       [](const std::string& work) {
         WriteFileText(work + "/out.bsp", "earlier");
         return std::string("out.bsp");
       },
       "ulimit -f 128 && ", "File write failure"},
  };
  for (const RefusedOutputCase& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.unprivileged && nobody.empty()) {
      // Only root can hand files to nobody. In CI a refusal left untested
      // for want of a user is a failure, not a pass.
      if (RunningInCi()) {
        ADD_FAILURE() << "CI is set, but there is no unprivileged user to run \"" << test.name << "\" as";
        continue;
      }
      // The loop goes on with the next case instead of calling GTEST_SKIP, which would leave the
      // whole test and with it the cases that need no other user.
      std::printf("skipping \"%s\": it needs an unprivileged user (run as root with setpriv or runuser)\n", test.name);
      continue;
    }
    ScratchDir scratch;
    std::string work = WorkFolderFor(scratch, test.unprivileged);
    WriteFileBytes(work + "/in.bsp", test.pellix ? LargeLevel() : LevelWithALargeMap(200));
    // in.bsp must already exist here, because one case copies it to make its target. The snapshot
    // follows, so that it includes what the case has set up.
    std::string output = test.prepare(work);
    auto before = FolderState(scratch.path());
    RunOptions options;
    options.working_directory = work;
    // The case's own prefix comes first, since ulimit is built into the shell and must act there;
    // the limit is then inherited by whatever the rest of the line starts.
    options.shell_prefix = test.shell_prefix + (test.unprivileged ? nobody : "");
    ProgramRun run = RunProgram(test.pellix ? PellixProgram() : KorvexProgram(), {"in.bsp", output}, options);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(EndsWith(run.output, kErrorFrame + test.message + "\n")) << run.output.substr(0, 2000);
    EXPECT_EQ(FolderState(scratch.path()), before);
  }
}

struct FileFacts {
  mode_t mode;
  uid_t owner;
  gid_t group;
  nlink_t links;
};

FileFacts FactsOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  // The mask keeps the permission, set-id and sticky bits and drops the file type that st_mode
  // also carries, so the result can be compared with a plain mode such as 0754.
  return {status.st_mode & 07777, status.st_uid, status.st_gid, status.st_nlink};
}

// One output that must be accepted: prepare sets up the target after the ordinary run, and check
// then compares the folder, and where needed the run's own output, with what that ordinary run
// wrote.
struct ReplacedOutputCase {
  const char* name;
  bool pellix;
  std::function<std::string(const std::string& work)> prepare;  // returns the output name
  std::string shell_prefix;
  // Checks the work folder after the run; expected holds the output of an
  // ordinary run into a new file.
  std::function<void(const std::string& work, const std::string& expected, const ProgramRun& run)> check;
};

TEST(HostileOutputs, ReplacementsGoWhereAnOrdinaryWriteWouldAndKeepTheFilesAttributes) {
  const ReplacedOutputCase cases[] = {
      {"link stays a link and its file gets the content", false,
       [](const std::string& work) {
         fs::create_directory(work + "/real");
         WriteFileText(work + "/real/level.map", "earlier\n");
         fs::create_symlink("real/level.map", work + "/link.map");
         return std::string("link.map");
       },
       "",
       [](const std::string& work, const std::string& expected, const ProgramRun&) {
         EXPECT_TRUE(fs::is_symlink(work + "/link.map"));
         EXPECT_EQ(ReadFileText(work + "/real/level.map"), expected);
         EXPECT_EQ(FilesIn(work), (std::vector<std::string>{"expected.out", "in.bsp", "link.map", "real"}));
         // The real file lies in this folder, so a temporary file made beside it would be left
         // here and not in work.
         EXPECT_EQ(FilesIn(work + "/real"), std::vector<std::string>{"level.map"});
       }},
      {"dangling link gets its file created", false,
       [](const std::string& work) {
         fs::create_symlink("made.map", work + "/link.map");
         return std::string("link.map");
       },
       "",
       [](const std::string& work, const std::string& expected, const ProgramRun&) {
         EXPECT_TRUE(fs::is_symlink(work + "/link.map"));
         // Opening a dangling link to create a file makes the file it names, so the map is
         // expected under made.map.
         EXPECT_EQ(ReadFileText(work + "/made.map"), expected);
       }},
      {"every name of a file with two links", true,
       [](const std::string& work) {
         fs::copy_file(work + "/in.bsp", work + "/level.bsp");
         fs::create_hard_link(work + "/level.bsp", work + "/other.bsp");
         return std::string("level.bsp");
       },
       "",
       [](const std::string& work, const std::string& expected, const ProgramRun&) {
         EXPECT_EQ(ReadFileText(work + "/level.bsp"), expected);
         EXPECT_EQ(ReadFileText(work + "/other.bsp"), expected);
         // Renaming a new file over level.bsp would leave other.bsp with the old content and a
         // link count of 1. Equal content under both names and a count of 2 show that the file
         // itself was rewritten.
         EXPECT_EQ(FactsOf(work + "/level.bsp").links, 2u);
         EXPECT_EQ(FilesIn(work), (std::vector<std::string>{"expected.out", "in.bsp", "level.bsp", "other.bsp"}));
       }},
      {"owner, group and mode kept, set-id bits dropped", false,
       [](const std::string& work) {
         WriteFileText(work + "/theirs.map", "earlier\n");
         if (geteuid() == 0) GiveToNobody(work + "/theirs.map");
         // The mode is set after the owner, because changing the owner can clear the set-id bits.
         // 06754 is set-user-id and set-group-id on top of 0754, and 0754 is what must remain
         // after the run.
         fs::permissions(work + "/theirs.map", fs::perms(06754));
         return std::string("theirs.map");
       },
       "",
       [](const std::string& work, const std::string& expected, const ProgramRun&) {
         EXPECT_EQ(ReadFileText(work + "/theirs.map"), expected);
         FileFacts facts = FactsOf(work + "/theirs.map");
         EXPECT_EQ(facts.mode, 0754u);
         if (geteuid() == 0) {
           EXPECT_EQ(facts.owner, kNobody);
           EXPECT_EQ(facts.group, kNobody);
         }
       }},
      {"name of 255 bytes", false,
       [](const std::string&) { return std::string(251, 'n') + ".map"; }, "",
       [](const std::string& work, const std::string& expected, const ProgramRun&) {
         // 251 letters and ".map" make 255 bytes, the longest name common file systems take. A
         // temporary name formed by adding to the target's name would be too long to create.
         EXPECT_EQ(ReadFileText(work + "/" + std::string(251, 'n') + ".map"), expected);
         // The three are in.bsp, expected.out and the output, so no temporary file is left.
         EXPECT_EQ(FilesIn(work).size(), 3u);
       }},
      // A name for standard output is standard output: the map goes after
      // what the log held, whole, and the messages to standard error.
      {"standard output appended to a log", false,
       [](const std::string& work) {
         WriteFileText(work + "/all.log", "earlier log\n");
         return std::string("/dev/stdout");
       },
       "into_log() { \"$@\" >> all.log; }; into_log ",
       [](const std::string& work, const std::string& expected, const ProgramRun& run) {
         // The shell prefix can only stand in front of the command, so it defines a function that
         // receives the command as "$@" and adds the redirection behind it. The old log line must
         // survive, which rules out truncating or replacing the file.
         EXPECT_EQ(ReadFileText(work + "/all.log"), "earlier log\n" + expected);
         EXPECT_NE(run.error_output.find("--- WriteMap ---"), std::string::npos) << run.error_output;
       }},
      {"descriptor name into a pipe", false, [](const std::string&) { return std::string("/proc/self/fd/1"); },
       "through_pipe() { (\"$@\"; echo \"exit status $?\") | cat; }; through_pipe ",
       [](const std::string&, const std::string& expected, const ProgramRun& run) {
         EXPECT_NE(run.output.find(expected), std::string::npos) << run.output.substr(0, 2000);
         // A pipeline reports the status of its last command, here cat, so the check of
         // run.exit_status in the loop says nothing about the program. Its status is echoed into
         // the pipe instead and read from the end of the output.
         EXPECT_TRUE(EndsWith(run.output, "\nexit status 0\n")) << run.output.substr(0, 2000);
       }},
  };
  for (const ReplacedOutputCase& test : cases) {
    SCOPED_TRACE(test.name);
    ScratchDir scratch;
    std::string work = WorkFolderFor(scratch, false);
    WriteFileBytes(work + "/in.bsp", BuildLevelFile(SampleLevel()));
    RunOptions options;
    options.working_directory = work;
    std::string program = test.pellix ? PellixProgram() : KorvexProgram();
    // This run uses neither the case's setup nor its prefix, and its result is the measure for the
    // second run. expected.out stays in the folder, which is why the file lists and counts above
    // include it.
    ASSERT_EQ(RunProgram(program, {"in.bsp", "expected.out"}, options).exit_status, 0);
    std::string expected = ReadFileText(work + "/expected.out");
    std::string output = test.prepare(work);
    options.shell_prefix = test.shell_prefix;
    ProgramRun run = RunProgram(program, {"in.bsp", output}, options);
    EXPECT_EQ(run.exit_status, 0) << run.output.substr(0, 2000);
    test.check(work, expected, run);
  }
}

// Runs the program with its standard output into a pipe that nobody reads, so
// that it stops in a write while its temporary file exists, then sends the
// signal (or, for SIGPIPE, closes the reading end). The reading end stays
// open until the program has gone, or a write could raise SIGPIPE first. The
// status is the one the shell reports for a process ended by that signal.
std::string InterruptedBy(const std::string& signal_name) {
  // A background subshell holds the pipe's reading end and waits, up to 3000 rounds of 10 ms, for
  // the pid file and a dot file, the temporary one. The inner sh writes its own process number and
  // then execs the program, which keeps that number, so kill reaches the program itself. The
  // program runs in the foreground because shells without job control start background commands
  // with SIGINT ignored. Both helper files are removed before returning, so that the folder can
  // match the snapshot.
  return "interrupt_with() { sig=$1; shift; rm -f pipe pid; mkfifo pipe; "
         "( exec 3< pipe; n=0; "
         "while [ ! -s pid ] || ! ls -A | grep -q '^\\.'; do [ $n -ge 3000 ] && break; sleep 0.01; n=$((n+1)); done; "
         "if [ \"$sig\" = PIPE ]; then exec 3<&-; else p=$(cat pid); kill -\"$sig\" \"$p\"; n=0; "
         "while kill -0 \"$p\" 2> /dev/null && [ $n -lt 3000 ]; do sleep 0.01; n=$((n+1)); done; fi ) & "
         "sh -c 'echo $$ > pid; exec \"$@\"' sh \"$@\" > pipe; status=$?; wait; rm -f pipe pid; return $status; }; "
         "interrupt_with " +
         signal_name + " ";
}

TEST(HostileOutputs, ASignalWhileWritingRemovesTheTemporaryFileAndStillEndsTheRun) {
  const struct {
    const char* signal_name;
    // The shell adds 128 to the signal's number: SIGINT is 2 and gives 130, SIGTERM is 15 and
    // gives 143.
    int status;
  } cases[] = {{"INT", 128 + SIGINT}, {"TERM", 128 + SIGTERM}, {"HUP", 128 + SIGHUP}, {"PIPE", 128 + SIGPIPE}};
  ScratchDir scratch;
  std::string work = WorkFolderFor(scratch, false);
  WriteFileBytes(work + "/in.bsp", LevelWithALargeMap(7000));
  WriteFileText(work + "/out.map", "earlier map\n");
  // One snapshot serves all four runs, which share the folder: each must leave it as it was, with
  // the earlier map intact, or the later ones fail as well.
  auto before = FolderState(scratch.path());
  for (const auto& test : cases) {
    SCOPED_TRACE(test.signal_name);
    RunOptions options;
    options.working_directory = work;
    options.shell_prefix = InterruptedBy(test.signal_name);
    ProgramRun run = RunProgram(KorvexProgram(), {"in.bsp", "out.map"}, options);
    EXPECT_EQ(run.exit_status, test.status);
    EXPECT_EQ(FolderState(scratch.path()), before);
  }
}
#endif

// --seal on trees whose 256 and 65,536 leaf references all name one leaf of
// 65,535 leaf brushes: the first is sealed at once, as each of the four
// brushes it repeats is tried once per cell; the second needs more tests than
// the search may make and ends in the framed error naming the limit, leaving
// the map it would replace as it was.
TEST(HostileLevels, TheSealSearchEndsWithinItsBudgetOfTests) {
  const struct {
    int depth;
    int status;
    std::string ending;
  } cases[] = {
      {8, 0, "\ncaulk filler brushes added: 37\n"},
      {16, 1,
       Framed("PlanSealFillers: sealing the world takes more than 200000000 tests of a point against a plane "
              "(MAX_SEAL_PLANE_TESTS)")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.depth);
    ScratchDir scratch;
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(SharedLeafTreeLevel(test.depth)));
    WriteFileText(scratch.Path("out.map"), "earlier map\n");
    ProgramRun run =
        RunProgram(KorvexProgram(), {"--format", "valve220", "--seal", scratch.Path("in.bsp"), scratch.Path("out.map")});
    EXPECT_EQ(run.exit_status, test.status);
    // The subtraction is guarded because the size is unsigned and would wrap for an output under
    // 400 characters; a longer one is cut to its last 400, where the expected ending belongs.
    EXPECT_TRUE(EndsWith(run.output, test.ending)) << run.output.substr(run.output.size() > 400 ? run.output.size() - 400 : 0);
    // Both sides are truth values, so one line covers both cases: at status 0 the earlier map must
    // have been replaced, and at status 1 it must still be there.
    EXPECT_EQ(ReadFileText(scratch.Path("out.map")) == "earlier map\n", test.status != 0);
    // in.bsp and out.map are the two, so neither the sealed run nor the refused one may leave a
    // temporary file.
    EXPECT_EQ(FilesIn(scratch.path()).size(), 2u);
  }
}

}  // namespace
