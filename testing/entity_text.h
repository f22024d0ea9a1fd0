// The entities of a level's entity text, read here by the text's own rules,
// so that a test can hold what korvex writes against the text itself rather
// than against the entity table that korvex builds from it.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TextEntity {
  // In the order the text gives them, trailing blanks trimmed.
  std::vector<std::pair<std::string, std::string>> pairs;

  // The value of the last pair with key, as a lookup finds it; "" for none.
  std::string Value(const std::string& key) const;
};

// Blocks of "{", pairs of a key and a value on the key's line, "}". A token
// is a quoted string, taken as it stands without its quotes, or a run of
// bytes up to a blank or ";"; a blank is a byte that is at most 32 as a
// signed 8-bit number (so also every byte from 0x80). ";", "#" and "//"
// begin a comment to the end of the line, "/*" one up to "*/". Throws
// std::runtime_error for a text that a run would stop on, and for an
// "$include", whose files it does not read.
std::vector<TextEntity> ReadEntityText(const std::string& text);
