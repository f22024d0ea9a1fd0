// What a batch asks of the system on Windows: CreateProcessW with a quoted
// UTF-16 command line and pipes that only that run inherits, a thread per
// pipe that reads it to its end (anonymous pipes cannot be waited on
// together), and a console handler that notes Ctrl-C and Ctrl-Break.
#include "common/batch/batch_platform.h"

#include "common/windows_api.h"

#include <io.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "common/utf16_names.h"

namespace batch_platform {

std::string OwnProgramPath() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return "";
  path.resize(length);
  return Utf8FromWide(path);
}

int ProcessorsAvailable() {
  DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count == 0 ? 1 : static_cast<int>(count);
}

bool StandardOutputIsTerminal() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return output != INVALID_HANDLE_VALUE && GetFileType(output) == FILE_TYPE_CHAR && GetConsoleMode(output, &mode);
}

bool ProgramExpandsWildcards() { return true; }

bool NamesIgnoreCaseByDefault() { return true; }

// The file system's own folding is close to the system's upper case of each
// UTF-16 unit.
std::string NameWithoutCase(const std::string& name) {
  std::wstring wide = WideFromUtf8(name);
  if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Utf8FromWide(wide);
}

bool FileKey(const std::string& path, std::string* key) {
  HANDLE file = CreateFileW(WideFromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION identity;
  bool known = GetFileInformationByHandle(file, &identity) != 0;
  CloseHandle(file);
  if (!known) return false;
  *key = std::to_string(identity.dwVolumeSerialNumber) + ":" + std::to_string(identity.nFileIndexHigh) + ":" +
         std::to_string(identity.nFileIndexLow);
  return true;
}

void SetInheritedVariable(const char* name, const std::string& value) {
  SetEnvironmentVariableW(WideFromUtf8(name).c_str(), WideFromUtf8(value).c_str());
}

namespace {

// One word as the C runtime of the started program splits its command line:
// backslashes count only before a quote, so those are doubled, and the word
// is quoted when it holds a blank or a quote, or is empty.
std::wstring QuotedWord(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = text != nullptr ? text : L"";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : Utf8FromWide(message);
}

void ReadToEnd(HANDLE pipe, std::string* into) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into->append(buffer, got);
  CloseHandle(pipe);
}

// The state the console handler reaches: it runs on a thread of its own.
std::mutex ended_mutex;
std::condition_variable ended_or_interrupted;
bool interrupted = false;

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  {
    std::lock_guard<std::mutex> lock(ended_mutex);
    interrupted = true;
  }
  ended_or_interrupted.notify_all();
  // The runs share the console, so each has the event too and removes its
  // own unfinished output; this process waits for them.
  return TRUE;
}

struct RunningChild {
  size_t tag = 0;
  HANDLE process = nullptr;
  std::thread output_reader;
  std::thread errors_reader;
  std::thread waiter;
  ChildEnd end;
};

}  // namespace

struct Children::State {
  std::deque<RunningChild> running;  // never moved once started: their threads write into them
  std::deque<RunningChild*> ended;
  size_t running_count = 0;
};

Children::Children() : state_(std::make_unique<State>()) { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

Children::~Children() {
  for (RunningChild& run : state_->running) {
    if (run.waiter.joinable()) run.waiter.join();
  }
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool Children::Start(size_t tag, const std::string& program, const std::vector<std::string>& arguments,
                     std::string* failure) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE output_read = nullptr, output_write = nullptr, errors_read = nullptr, errors_write = nullptr;
  if (!CreatePipe(&output_read, &output_write, &inheritable, 0)) {
    *failure = SystemMessage(GetLastError());
    return false;
  }
  if (!CreatePipe(&errors_read, &errors_write, &inheritable, 0)) {
    *failure = SystemMessage(GetLastError());
    CloseHandle(output_read);
    CloseHandle(output_write);
    return false;
  }
  SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errors_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0,
                             nullptr);

  // Only this run's own ends are inherited, so that a run started beside it
  // cannot hold its pipes open.
  HANDLE inherited[] = {input, output_write, errors_write};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_storage(list_size);
  auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
  bool listed = InitializeProcThreadAttributeList(list, 1, 0, &list_size) &&
                UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                          nullptr, nullptr);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = output_write;
  startup.StartupInfo.hStdError = errors_write;
  startup.lpAttributeList = listed ? list : nullptr;

  std::wstring command_line;
  for (const std::string& argument : arguments) {
    if (!command_line.empty()) command_line += L' ';
    command_line += QuotedWord(WideFromUtf8(argument));
  }
  std::wstring program_path = WideFromUtf8(program);
  PROCESS_INFORMATION started{};
  BOOL made = CreateProcessW(program_path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                             nullptr, &startup.StartupInfo, &started);
  DWORD error = GetLastError();
  if (listed) DeleteProcThreadAttributeList(list);
  CloseHandle(output_write);
  CloseHandle(errors_write);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!made) {
    *failure = SystemMessage(error);
    CloseHandle(output_read);
    CloseHandle(errors_read);
    return false;
  }
  CloseHandle(started.hThread);

  state_->running.emplace_back();
  RunningChild& run = state_->running.back();
  run.tag = tag;
  run.process = started.hProcess;
  run.output_reader = std::thread(ReadToEnd, output_read, &run.end.output);
  run.errors_reader = std::thread(ReadToEnd, errors_read, &run.end.errors);
  State* state = state_.get();
  run.waiter = std::thread([&run, state] {
    run.output_reader.join();
    run.errors_reader.join();
    WaitForSingleObject(run.process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(run.process, &code);
    CloseHandle(run.process);
    // A run that crashed ends with an exception code, never a status of its own.
    if (code >= 0xC0000000u) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
      run.end.how = std::string("ended by exception ") + hex;
    } else {
      run.end.exited = true;
      run.end.status = static_cast<int>(code);
    }
    {
      std::lock_guard<std::mutex> lock(ended_mutex);
      state->ended.push_back(&run);
    }
    ended_or_interrupted.notify_all();
  });
  ++state_->running_count;
  return true;
}

size_t Children::Running() const { return state_->running_count; }

bool Children::AwaitEnd(size_t* tag, ChildEnd* end) {
  std::unique_lock<std::mutex> lock(ended_mutex);
  ended_or_interrupted.wait(lock, [this] { return interrupted || !state_->ended.empty(); });
  if (interrupted) return false;
  RunningChild* run = state_->ended.front();
  state_->ended.pop_front();
  lock.unlock();
  run->waiter.join();
  *tag = run->tag;
  *end = std::move(run->end);
  --state_->running_count;
  return true;
}

void Children::EndInterrupted() {
  for (RunningChild& run : state_->running) {
    if (run.waiter.joinable()) run.waiter.join();
  }
  std::fflush(stdout);
  // What the system's own handler does with a Ctrl-C.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace batch_platform
