// Text that a program writes through a text-mode stream (the map file, and
// standard output): on Windows each "\n" is stored as "\r\n", elsewhere the
// bytes are the text. Tests compare the text, and check separately that the
// Windows bytes differ from it by those line ends and nothing else.
#pragma once

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
inline constexpr bool kTextModeWritesCrLf = true;
#else
inline constexpr bool kTextModeWritesCrLf = false;
#endif

// The bytes that a text-mode stream on this target stores for text.
std::string TextModeBytes(const std::string& text);

// The text that a text-mode stream on this target stored as bytes: on Windows
// each "\r\n" reads as "\n" (so a progress line's "\r" before a line end
// survives); elsewhere the bytes unchanged.
std::string TextOfTextModeBytes(const std::string& bytes);

// Whether bytes can be what a text-mode stream on this target stored: on
// Windows no "\n" may stand without its "\r". The failure names the line.
testing::AssertionResult HasTextModeLineEnds(const std::string& bytes);

// Reads a file that a program wrote in text mode, such as a map file, and
// returns its text. Adds a test failure naming the file when its line ends
// are not this target's text-mode line ends.
std::string ReadTextModeFile(const std::string& path);
