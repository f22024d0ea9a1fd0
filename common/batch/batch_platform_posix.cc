// What a batch asks of the system on POSIX hosts: posix_spawn with pipes,
// one poll loop over every run's two pipes and a pipe of its own that the
// signal handler writes to.
#include "common/batch/batch_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace batch_platform {

std::string OwnProgramPath() {
#ifdef __linux__
  // Names the running file itself, even once its name is replaced.
  return "/proc/self/exe";
#else
  return "";
#endif
}

int ProcessorsAvailable() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool ProgramExpandsWildcards() { return false; }

bool NamesIgnoreCaseByDefault() { return false; }

// A folder of this host that ignores case (a mounted Windows volume, a
// case-folding ext4 folder) folds at least the ASCII letters.
std::string NameWithoutCase(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

bool FileKey(const std::string& path, std::string* key) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  *key = std::to_string(static_cast<unsigned long long>(status.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(status.st_ino));
  return true;
}

void SetInheritedVariable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

namespace {

constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The signal handler only notes the signal and wakes the poll loop.
volatile std::sig_atomic_t interrupting_signal = 0;
int wake_pipe[2] = {-1, -1};

void OnInterrupt(int signal_number) {
  int saved_errno = errno;
  if (interrupting_signal == 0) interrupting_signal = signal_number;
  if (wake_pipe[1] >= 0) {
    char byte = 1;
    ssize_t ignored = write(wake_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved_errno;
}

bool MakePipe(int ends[2]) {
  if (pipe(ends) != 0) return false;
  for (int i = 0; i < 2; ++i) fcntl(ends[i], F_SETFD, FD_CLOEXEC);
  return true;
}

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

struct RunningChild {
  size_t tag = 0;
  pid_t pid = -1;
  int output = -1;  // the read ends of its two pipes, -1 once at their end
  int errors = -1;
  ChildEnd end;
};

std::string DescribeSignal(int signal_number) {
  const char* name = strsignal(signal_number);
  return "ended by signal " + std::to_string(signal_number) + (name != nullptr ? std::string(" (") + name + ")" : "");
}

// Reads what there is; false at the end of the pipe or on an error.
bool ReadSome(int descriptor, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

struct Children::State {
  std::vector<RunningChild> running;
  struct sigaction earlier[sizeof kInterruptingSignals / sizeof kInterruptingSignals[0]];
  bool installed[sizeof kInterruptingSignals / sizeof kInterruptingSignals[0]] = {};
};

Children::Children() : state_(std::make_unique<State>()) {
  if (MakePipe(wake_pipe)) {
    for (int end : wake_pipe) fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kInterruptingSignals); ++i) {
    sigaction(kInterruptingSignals[i], nullptr, &state_->earlier[i]);
    if (state_->earlier[i].sa_handler == SIG_IGN) continue;
    sigaction(kInterruptingSignals[i], &action, nullptr);
    state_->installed[i] = true;
  }
}

Children::~Children() {
  for (size_t i = 0; i < std::size(kInterruptingSignals); ++i) {
    if (state_->installed[i]) sigaction(kInterruptingSignals[i], &state_->earlier[i], nullptr);
  }
  for (RunningChild& run : state_->running) {
    CloseIfOpen(run.output);
    CloseIfOpen(run.errors);
    while (waitpid(run.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  CloseIfOpen(wake_pipe[0]);
  CloseIfOpen(wake_pipe[1]);
}

bool Children::Start(size_t tag, const std::string& program, const std::vector<std::string>& arguments,
                     std::string* failure) {
  int output[2];
  int errors[2];
  if (!MakePipe(output)) {
    *failure = std::strerror(errno);
    return false;
  }
  if (!MakePipe(errors)) {
    *failure = std::strerror(errno);
    close(output[0]);
    close(output[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);
  close(errors[1]);
  if (result != 0) {
    *failure = std::strerror(result);
    close(output[0]);
    close(errors[0]);
    return false;
  }
  RunningChild run;
  run.tag = tag;
  run.pid = pid;
  run.output = output[0];
  run.errors = errors[0];
  state_->running.push_back(std::move(run));
  return true;
}

size_t Children::Running() const { return state_->running.size(); }

bool Children::AwaitEnd(size_t* tag, ChildEnd* end) {
  std::vector<RunningChild>& running = state_->running;
  for (;;) {
    if (interrupting_signal != 0) return false;
    // A run whose pipes have both ended is waited for.
    for (size_t i = 0; i < running.size(); ++i) {
      RunningChild& run = running[i];
      if (run.output >= 0 || run.errors >= 0) continue;
      int status = 0;
      pid_t waited;
      while ((waited = waitpid(run.pid, &status, 0)) < 0 && errno == EINTR) {
        if (interrupting_signal != 0) return false;
      }
      if (waited < 0) {
        run.end.how = std::string("could not be waited for: ") + std::strerror(errno);
      } else if (WIFEXITED(status)) {
        run.end.exited = true;
        run.end.status = WEXITSTATUS(status);
      } else {
        run.end.how = DescribeSignal(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      }
      *tag = run.tag;
      *end = std::move(run.end);
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    std::vector<pollfd> watched;
    std::vector<std::pair<size_t, bool>> owners;  // run, standard output or not
    if (wake_pipe[0] >= 0) watched.push_back({wake_pipe[0], POLLIN, 0});
    for (size_t i = 0; i < running.size(); ++i) {
      if (running[i].output >= 0) {
        watched.push_back({running[i].output, POLLIN, 0});
        owners.emplace_back(i, true);
      }
      if (running[i].errors >= 0) {
        watched.push_back({running[i].errors, POLLIN, 0});
        owners.emplace_back(i, false);
      }
    }
    if (owners.empty()) return false;
    if (poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    size_t first = wake_pipe[0] >= 0 ? 1 : 0;
    if (first == 1 && (watched[0].revents & POLLIN) != 0) {
      char drained[64];
      while (read(wake_pipe[0], drained, sizeof drained) > 0) {
      }
    }
    for (size_t w = first; w < watched.size(); ++w) {
      if (watched[w].revents == 0) continue;
      RunningChild& run = running[owners[w - first].first];
      bool is_output = owners[w - first].second;
      int& descriptor = is_output ? run.output : run.errors;
      if (!ReadSome(descriptor, is_output ? run.end.output : run.end.errors)) CloseIfOpen(descriptor);
    }
  }
}

void Children::EndInterrupted() {
  int signal_number = interrupting_signal != 0 ? interrupting_signal : SIGTERM;
  // A terminal's Ctrl-C reaches every run of the group already; a signal
  // sent to the batch alone reaches them only from here. A second one of the
  // same kind changes nothing for a run that is cleaning up.
  for (RunningChild& run : state_->running) kill(run.pid, signal_number);
  for (RunningChild& run : state_->running) {
    // Closed, so that a run still printing is not held by a full pipe.
    CloseIfOpen(run.output);
    CloseIfOpen(run.errors);
    while (waitpid(run.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  state_->running.clear();
  std::fflush(stdout);
  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

}  // namespace batch_platform
