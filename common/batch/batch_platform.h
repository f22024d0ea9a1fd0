// What a batch asks of the system, one implementation per host family
// (batch_platform_posix.cc, batch_platform_windows.cc): starting this program
// again for each level with its standard output and standard error captured,
// handing an interrupt on to those runs, and the few facts about the host
// that a batch needs. Everything here reports failure by its result; the
// batch decides what to say.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace batch_platform {

// The file this process runs: a run of it started again is the same program
// whatever became of the name it was started by.
std::string OwnProgramPath();

// The processors this process may run on.
int ProcessorsAvailable();

bool StandardOutputIsTerminal();

// True where the shells hand "levels\*.bsp" to the program as it is, so the
// program matches the pattern itself (Windows).
bool ProgramExpandsWildcards();

// True where file names differ only in case are one name unless a folder
// shows otherwise (Windows); false where they are two (POSIX).
bool NamesIgnoreCaseByDefault();

// name in the one case a folder that ignores case compares names in.
std::string NameWithoutCase(const std::string& name);

// A text that names the file path leads to on this machine (its device and
// number), links followed, so that two names of one file give one key;
// false when there is no such file.
bool FileKey(const std::string& path, std::string* key);

// Sets a variable of this process's environment, which every run it starts
// afterwards inherits.
void SetInheritedVariable(const char* name, const std::string& value);

// How a started run ended.
struct ChildEnd {
  bool exited = false;  // false: ended by a signal, or could not be started
  int status = 0;       // the exit status when it exited
  std::string how;      // when it did not exit: "ended by signal 9 (Killed)" and the like
  std::string output;   // its standard output, byte for byte
  std::string errors;   // its standard error
};

// The runs a batch has started and not yet seen end. Made once per batch: it
// takes the interrupting signals (SIGINT, SIGTERM, SIGHUP, SIGPIPE; Ctrl-C on
// Windows) for as long as it lives, except those the process was started
// with ignored.
class Children {
 public:
  Children();
  ~Children();
  Children(const Children&) = delete;
  Children& operator=(const Children&) = delete;

  // Starts program with arguments (UTF-8; arguments[0] is the name the run
  // is given), its standard input empty, and its standard output and
  // standard error captured. Its end is given by AwaitEnd with tag. False
  // with the reason in *failure when it could not be started.
  bool Start(size_t tag, const std::string& program, const std::vector<std::string>& arguments,
             std::string* failure);

  size_t Running() const;

  // Waits until a run ends and gives its tag and its end; false, at once,
  // when an interrupt has come instead (or comes while waiting).
  bool AwaitEnd(size_t* tag, ChildEnd* end);

  // After an interrupt: makes sure each running run has it, waits until all
  // have ended (each removes its own unfinished output), and ends this
  // process as the interrupt would have.
  [[noreturn]] void EndInterrupted();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace batch_platform
