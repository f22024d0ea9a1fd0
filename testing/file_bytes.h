// Whole files in and out for tests, as bytes or as text. Kept apart from the
// level builder so that tests of the runtime need nothing of the level library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Each throws std::runtime_error naming the file when it cannot be read or written.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFileText(const std::string& path, const std::string& text);
