/*
 * Turns entity text into blocks of key and value pairs in one forward pass. The reader takes one
 * token at a time: an opening brace, then keys and values in turn until a closing brace. Blanks
 * and comments are skipped just before a token is read. Position and line count are shared state
 * and must move together, because whether a value stands on its key's line is judged by that
 * count. A broken rule throws, so no partial list is returned.
 */
#include "testing/entity_text.h"

#include <stdexcept>

namespace {

// Without the cast the result for bytes from 0x80 would depend on whether the host's char is
// signed.
bool IsBlank(char c) { return static_cast<signed char>(c) <= 32; }

struct TextToken {
  std::string text;
  int line = 0;      // where it begins, counted from 1
  int end_line = 0;  // where it ends: a quoted token may hold line ends
  bool after_comment = false;
};

constexpr size_t kMostEntities = 2048;

class EntityTextReader {
 public:
  explicit EntityTextReader(const std::string& text) : text_(text) {}

  std::vector<TextEntity> Entities() {
    std::vector<TextEntity> entities;
    TextToken token;
    while (Next(token)) {
      if (token.text != "{") Fail("a block that does not begin with {", token.line);
      if (entities.size() == kMostEntities) Fail("one entity more than a level holds", token.line);
      entities.push_back(Entity());
    }
    return entities;
  }

 private:
  [[noreturn]] static void Fail(const std::string& why, int line) {
    throw std::runtime_error("entity text line " + std::to_string(line) + ": " + why);
  }

  TextEntity Entity() {
    TextEntity entity;
    for (;;) {
      TextToken key;
      if (!Next(key)) Fail("the text ends inside a block", line_);
      if (key.text == "}") return entity;
      TextToken value;
      // end_line matters for a quoted key that spans lines: the value must begin where the key
      // ends. Even a block comment between the two is refused.
      if (!Next(value) || value.line != key.end_line || value.after_comment) {
        Fail("a key without its value on its line", key.end_line);
      }
      // Lengths are measured before trimming, so trailing blanks count towards the limits.
      if (key.text.size() > 30 || value.text.size() > 1022) Fail("a key or a value too long", key.line);
      entity.pairs.emplace_back(Trimmed(key.text), Trimmed(value.text));
    }
  }

  static std::string Trimmed(std::string text) {
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    return text;
  }

  // Skips blanks and comments; false at the end of the text.
  bool SkipToToken(bool& skipped_comment) {
    skipped_comment = false;
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (IsBlank(c)) {
        line_ += c == '\n';
        ++at_;
      } else if (c == ';' || c == '#' || text_.compare(at_, 2, "//") == 0) {
        // Stops at the line end without taking it, so that the blank branch counts the line.
        skipped_comment = true;
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else if (text_.compare(at_, 2, "/*") == 0) {
        skipped_comment = true;
        // The search starts past both opening characters, so the opener's star cannot also serve
        // the closer. An unclosed comment runs to the end of the text.
        size_t end = text_.find("*/", at_ + 2);
        end = end == std::string::npos ? text_.size() : end + 2;
        for (; at_ < end; ++at_) line_ += text_[at_] == '\n';
      } else {
        return true;
      }
    }
    return false;
  }

  bool Next(TextToken& token) {
    if (!SkipToToken(token.after_comment)) return false;
    token.line = line_;
    token.text.clear();
    if (text_[at_] == '"') {
      size_t end = text_.find('"', at_ + 1);
      // Without a closing quote the token takes the rest of the text.
      if (end == std::string::npos) end = text_.size();
      token.text = text_.substr(at_ + 1, end - at_ - 1);
      for (char c : token.text) line_ += c == '\n';
      at_ = end == text_.size() ? end : end + 1;
    } else {
      while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != ';') token.text += text_[at_++];
    }
    token.end_line = line_;
    if (token.text.size() > 1023) Fail("a token too long", token.line);
    if (token.text == "$include") Fail("an $include, whose files this reader does not read", token.line);
    return true;
  }

  const std::string& text_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

std::string TextEntity::Value(const std::string& key) const {
  for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
    if (pair->first == key) return pair->second;
  }
  return "";
}

std::vector<TextEntity> ReadEntityText(const std::string& text) { return EntityTextReader(text).Entities(); }
