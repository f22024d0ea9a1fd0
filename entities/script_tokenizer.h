// Splits entity text into tokens: double-quoted strings or runs of non-blank
// bytes, with comments skipped and "$include" pulling a file in at its place.
// There is one tokenizer per process, reading one text at a time.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int MAX_INCLUDES = 8;
inline constexpr int TOKEN_BUFFER_SIZE = 1024;
inline constexpr int SCRIPT_NAME_SIZE = 1024;
// What one run may include in all: hostile text could otherwise load a file
// billions of times, or nest sparse files far larger than their disk blocks.
inline constexpr int MAX_INCLUDE_DIRECTIVES = 4096;
inline constexpr int64_t MAX_INCLUDED_BYTES = int64_t{64} << 20;

// A blank is a byte that reads as at most 32 when signed: the space, the
// control characters and every byte from 0x80 up. Tokens and trimmed keys and
// values end at the same blanks.
inline bool IsBlank(char c) { return static_cast<signed char>(c) <= 32; }

// One entry of the include stack: the text in memory or one included file.
struct ScriptSource {
  char name[SCRIPT_NAME_SIZE];  // "memory buffer", or the included file's name
  char* text;                   // an included file's text is owned here; the memory text is borrowed
  char* cursor;                 // next byte to scan
  char* text_end;               // one past the last byte of the text
  int32_t line;                 // this script's own line counter, from 1
};

// Whether a text may pull files in with "$include". A level whose author is
// not trusted with the files beside it is read with every include refused:
// the first one ends the run with the refusal that names the file.
enum class IncludeRule { kAllowed, kRefused };

// What the current text's "$include" directives may do, and what all of the
// run's have read so far.
struct IncludeAccounting {
  bool refused = false;
  int32_t files = 0;
  int64_t bytes = 0;
};

// All of the tokenizer's state, in one object: there is one, tokenizer, for
// the process.
struct ScriptTokenizerState {
  ScriptTokenizerState() = default;
  // current_script points into include_stack.
  ScriptTokenizerState(const ScriptTokenizerState&) = delete;
  ScriptTokenizerState& operator=(const ScriptTokenizerState&) = delete;

  // Slot 0 is never used: the text in memory takes slot 1 and each included
  // file goes one slot above the script that names it.
  std::array<ScriptSource, MAX_INCLUDES> include_stack{};
  // Before any text is started this is an empty slot, so reading yields nothing.
  ScriptSource* current_script = &include_stack[1];
  // The last token read, NUL-terminated; the next read overwrites it.
  char current_token[TOKEN_BUFFER_SIZE] = {};
  // The line number that messages print: once the k-th newline of the current
  // script has been consumed it reads k. It is never reset by a new script.
  int32_t current_line = 0;
  IncludeAccounting includes;
};
extern ScriptTokenizerState tokenizer;

// Makes text the current script, in slot 1, with its includes allowed or
// refused. The text is read in place and must stay valid until the last token
// has been read.
void StartMemoryScript(char* text, int32_t length, IncludeRule includes = IncludeRule::kAllowed);

// Reads the next token into tokenizer.current_token and returns true, or
// returns false when the input is used up. With may_cross_lines false the
// token must follow on the line of the previous one; anything else ends the
// run.
bool NextToken(bool may_cross_lines);

// Opens an included file on top of the current script ("$include"), unless
// the text's includes are refused. Only a regular file inside the working
// directory's tree is read, and the run's totals stay within the two limits
// above.
void PushScriptFile(const char* name);

// Releases any included files still open and returns the tokenizer to its
// state at process start, includes allowed again. ResetProcessState calls it;
// the tokenizer's own tests call it between texts.
void ResetScriptTokenizer();
