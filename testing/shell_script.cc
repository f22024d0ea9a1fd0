/*
 * Runs shell scripts through std::system, quoting each script as a single word, and reduces the
 * results to plain exit statuses.
 */
#include "testing/shell_script.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#endif

int ExitStatusOfSystem(int system_result) {
#ifdef _WIN32
  return system_result;
#else
  return WIFEXITED(system_result) ? WEXITSTATUS(system_result) : 128 + WTERMSIG(system_result);
#endif
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// When cd fails the script is skipped and cd's status is returned.
int RunShellScriptIn(const std::string& directory, const std::string& script) {
  return ExitStatusOfSystem(
      std::system(("cd " + ShellQuoted(directory) + " && sh -c " + ShellQuoted(script) + " < /dev/null").c_str()));
}

int RunShellScript(const std::string& script) {
  return ExitStatusOfSystem(std::system(("sh -c " + ShellQuoted(script)).c_str()));
}
