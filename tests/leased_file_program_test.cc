// A file under a lease, as a Samba or NFS server holds one for a client, is
// read or written once the lease's holder lets go, as any program's open
// waits for it, and is not refused as busy.
#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/ci_environment.h"
#include "testing/file_bytes.h"
#include "testing/level_builder.h"
#include "testing/run_program.h"
#include "testing/sample_level.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// A child process that holds a lease on a file and lets go a fifth of a
// second after the system tells it to break the lease. A read lease
// (F_RDLCK) is broken by an open for writing, a write lease (F_WRLCK) by
// any open.
class LeaseHolder {
 public:
  LeaseHolder(const std::string& path, int kind) {
    int ready[2];
    if (pipe(ready) != 0) return;
    process_ = fork();
    if (process_ == 0) {
      close(ready[0]);
      HoldAndLetGo(path.c_str(), kind, ready[1]);
    }
    close(ready[1]);
    char byte = 0;
    if (process_ > 0 && read(ready[0], &byte, 1) == 1) refusal_ = byte;
    close(ready[0]);
  }
  ~LeaseHolder() { LetGoSeen(); }
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  // 0 when the lease is held, or why it could not be taken.
  int refusal() const { return refusal_; }

  // Waits for the holder to end: true when it was told to break its lease
  // and let go.
  bool LetGoSeen() {
    if (process_ <= 0) return false;
    int status = 0;
    waitpid(process_, &status, 0);
    process_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  // Only calls that are safe after a fork.
  [[noreturn]] static void HoldAndLetGo(const char* path, int kind, int ready) {
    sigset_t breaking;
    sigemptyset(&breaking);
    sigaddset(&breaking, SIGIO);
    sigprocmask(SIG_BLOCK, &breaking, nullptr);
    int descriptor = open(path, O_RDONLY);
    if (descriptor < 0 || fcntl(descriptor, F_SETLEASE, kind) != 0) {
      char refusal = static_cast<char>(errno != 0 ? errno : EINVAL);
      ssize_t written = write(ready, &refusal, 1);
      static_cast<void>(written);
      _exit(3);
    }
    char held = 0;
    ssize_t written = write(ready, &held, 1);
    static_cast<void>(written);
    struct timespec patience = {30, 0};
    if (sigtimedwait(&breaking, nullptr, &patience) != SIGIO) _exit(2);
    struct timespec pause = {0, 200000000};
    nanosleep(&pause, nullptr);
    fcntl(descriptor, F_SETLEASE, F_UNLCK);
    _exit(0);
  }

  pid_t process_ = -1;
  int refusal_ = EINVAL;
};

RunOptions In(const ScratchDir& scratch) {
  RunOptions options;
  options.working_directory = scratch.path();
  return options;
}

TEST(LeasedFile, ALeaseIsWaitedFor) {
  enum Leased { kInput, kHardLinkedTarget, kIncludedFile };
  const struct {
    const char* what;
    bool korvex;
    Leased leased;
  } cases[] = {
      {"korvex's input", true, kInput},
      {"pellix's input", false, kInput},
      {"korvex's target of two names", true, kHardLinkedTarget},
      {"pellix's target of two names", false, kHardLinkedTarget},
      {"a file korvex includes", true, kIncludedFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string program = c.korvex ? KorvexProgram() : PellixProgram();
    ScratchDir scratch;
    TestLevel level = SampleLevel();
    level.entities = "{\n\"classname\" \"worldspawn\"\n}\n$include lights.txt\n";
    WriteFileBytes(scratch.Path("in.bsp"), BuildLevelFile(level));
    WriteFileText(scratch.Path("lights.txt"), "{\n\"classname\" \"light\"\n}\n");
    ASSERT_EQ(RunProgram(program, {"-q", "in.bsp", "expected"}, In(scratch)).exit_status, 0);
    WriteFileText(scratch.Path("out"), "earlier\n");
    fs::create_hard_link(scratch.Path("out"), scratch.Path("second"));
    const char* leased = c.leased == kInput ? "in.bsp" : c.leased == kHardLinkedTarget ? "out" : "lights.txt";
    LeaseHolder holder(scratch.Path(leased), c.leased == kHardLinkedTarget ? F_RDLCK : F_WRLCK);
    if (holder.refusal() != 0) {
      if (RunningInCi()) FAIL() << "no lease here: " << std::strerror(holder.refusal());
      GTEST_SKIP() << "no lease here: " << std::strerror(holder.refusal());
    }
    ProgramRun run = RunProgram(program, {"-q", "in.bsp", "out"}, In(scratch));
    EXPECT_TRUE(holder.LetGoSeen());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadFileBytes(scratch.Path("out")), ReadFileBytes(scratch.Path("expected")));
    EXPECT_EQ(ReadFileBytes(scratch.Path("second")), ReadFileBytes(scratch.Path("expected")));
  }
}

}  // namespace
#endif
