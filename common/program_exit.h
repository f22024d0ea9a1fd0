// The one way the tools end a run early. A normal build leaves through the
// standard exit path so that every open stream is flushed; the fuzzing build
// replaces it with a return to the harness.
#pragma once

[[noreturn]] void ExitProgram(int status);
