// Scripts for a POSIX shell, for the whole-program tests that set up what a
// program starts with (redirections, pipes, links) as a user's shell would.
#pragma once

#include <string>

// The exit status that std::system's result stands for, or 128 plus the
// signal that ended the command.
int ExitStatusOfSystem(int system_result);

// text as one word of sh, single-quoted.
std::string ShellQuoted(const std::string& text);

// The exit status of script run by sh in directory, with standard input from
// /dev/null, or 128 plus the signal that ended it.
int RunShellScriptIn(const std::string& directory, const std::string& script);

// The same in the test's own directory, with the test's standard input.
int RunShellScript(const std::string& script);
