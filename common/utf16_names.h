// UTF-16 text for the Windows system calls, which take every name and the
// program's arguments in it. Only the Windows files use it (and test support
// where it runs on Windows); native_path_windows.cc implements it.
#pragma once

#include <string>
#include <vector>

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
// The arguments of wmain, as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
