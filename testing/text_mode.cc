/*
 * Converts between text and the bytes a text-mode stream stores, and checks such bytes for bare
 * line feeds. Where the target does no conversion, the helpers return early, so the loops matter
 * only on Windows.
 */
#include "testing/text_mode.h"

#include "testing/file_bytes.h"

std::string TextModeBytes(const std::string& text) {
  if (!kTextModeWritesCrLf) return text;
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::string TextOfTextModeBytes(const std::string& bytes) {
  if (!kTextModeWritesCrLf) return bytes;
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Drops only the "\r" directly before a "\n": in "2\r\r\n" the first "\r" is followed by
    // another "\r" and stays, giving "2\r\n".
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

testing::AssertionResult HasTextModeLineEnds(const std::string& bytes) {
  if (!kTextModeWritesCrLf) return testing::AssertionSuccess();
  int line = 1;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    if (i == 0 || bytes[i - 1] != '\r') {
      return testing::AssertionFailure() << "line " << line << " ends in a bare \"\\n\" at byte " << i
                                         << ", which a text-mode stream on Windows never writes";
    }
    ++line;
  }
  return testing::AssertionSuccess();
}

std::string ReadTextModeFile(const std::string& path) {
  std::string bytes = ReadFileText(path);
  // Checked before the conversion, because a bare "\n" and a converted "\r\n" look the same
  // afterwards. The failure is non-fatal, so the text is still returned.
  testing::AssertionResult line_ends = HasTextModeLineEnds(bytes);
  if (!line_ends) ADD_FAILURE() << path << ": " << line_ends.message();
  return TextOfTextModeBytes(bytes);
}
