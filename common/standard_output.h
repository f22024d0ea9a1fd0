// Standard output as the programs use it: the output name "-" (the map or the
// level gathered in a scratch file first, so that a run that fails sends
// nothing down the pipe), the three standard descriptors at start, and the
// texts that go to standard output directly (help, version, usage).
#pragma once

bool IsStandardOutputName(const char* path);

// Gives /dev/null (NUL on Windows) to each of descriptors 0, 1 and 2 that the
// process was started without, so that no file opened later takes that
// number and receives messages meant for a terminal. Called once at start.
void OpenClosedStandardDescriptors();

// True when descriptor 0, 1 or 2 was closed at start.
bool StandardDescriptorWasClosed(int descriptor);

// For a run that wrote only text to standard output: flushes and closes it,
// and gives status, or 1 with a line on standard error when any of that text
// could not be written.
int FinishStandardOutputText(int status);
