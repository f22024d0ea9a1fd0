#include "entities/script_tokenizer.h"

#include <cstdio>
#include <cstring>

#include "common/fatal_error.h"
#include "common/file_access.h"
#include "common/included_file.h"
#include "common/message_stream.h"
#include "common/process_state.h"
#include "common/program_stop.h"
#include "common/tracked_memory.h"

ScriptTokenizerState tokenizer;

namespace {

[[maybe_unused]] const bool reset_added = AddProcessStateReset(ResetScriptTokenizer);

constexpr char kMemoryScriptName[] = "memory buffer";
constexpr char kIncludeDirective[] = "$include";
// How much of the text after an unexpected line end the stop shows.
constexpr int INCOMPLETE_LINE_PREVIEW = 255;

ScriptSource* FirstSlot() { return &tokenizer.include_stack[1]; }
ScriptSource* LastSlot() { return &tokenizer.include_stack[MAX_INCLUDES - 1]; }

bool AtEnd(const ScriptSource& script) { return script.cursor >= script.text_end; }

void CountNewline() {
  tokenizer.current_line = tokenizer.current_script->line;
  ++tokenizer.current_script->line;
}

// The one stop without the error banner: it shows where the line broke off.
[[noreturn]] void StopOnIncompleteLine() {
  const ScriptSource& script = *tokenizer.current_script;
  int shown = 0;
  while (shown < INCOMPLETE_LINE_PREVIEW && script.cursor + shown < script.text_end &&
         script.cursor[shown] != '\0') {
    ++shown;
  }
  std::fprintf(MessageStream(), "Line %i is incomplete\n'%.*s'\n", tokenizer.current_line, shown, script.cursor);
  std::fflush(MessageStream());
  StopProgram(1);
}

void ConsumeBlanks(bool may_cross_lines) {
  ScriptSource& script = *tokenizer.current_script;
  while (!AtEnd(script) && IsBlank(*script.cursor)) {
    char c = *script.cursor++;
    if (c != '\n') continue;
    if (!may_cross_lines) StopOnIncompleteLine();
    CountNewline();
  }
}

// Consumes up to and including the next newline; false when the text ends first.
bool SkipLineComment() {
  ScriptSource& script = *tokenizer.current_script;
  while (!AtEnd(script)) {
    if (*script.cursor++ == '\n') {
      CountNewline();
      return true;
    }
  }
  return false;
}

// Consumes "/*" and everything up to and including the first "*/" after it;
// false when the text ends first.
bool SkipBlockComment() {
  ScriptSource& script = *tokenizer.current_script;
  script.cursor += 2;
  while (!AtEnd(script)) {
    if (script.cursor[0] == '*' && script.cursor + 1 < script.text_end && script.cursor[1] == '/') {
      script.cursor += 2;
      return true;
    }
    if (*script.cursor++ == '\n') CountNewline();
  }
  return false;
}

enum class CommentKind { kNone, kLine, kBlock };

CommentKind CommentAtCursor(const ScriptSource& script) {
  char c = script.cursor[0];
  if (c == ';' || c == '#') return CommentKind::kLine;
  if (c != '/' || script.cursor + 1 >= script.text_end) return CommentKind::kNone;
  if (script.cursor[1] == '/') return CommentKind::kLine;
  if (script.cursor[1] == '*') return CommentKind::kBlock;
  return CommentKind::kNone;
}

// Steps over blanks and comments; false when the script ends before a token.
bool SkipToToken(bool may_cross_lines) {
  for (;;) {
    ConsumeBlanks(may_cross_lines);
    if (AtEnd(*tokenizer.current_script)) return false;
    CommentKind comment = CommentAtCursor(*tokenizer.current_script);
    if (comment == CommentKind::kNone) return true;
    if (!may_cross_lines) FatalError("Line %i is incomplete\n", tokenizer.current_line);
    bool closed = comment == CommentKind::kLine ? SkipLineComment() : SkipBlockComment();
    if (!closed) return false;
  }
}

void AppendToToken(int& length, char c) {
  if (length == TOKEN_BUFFER_SIZE - 1) FatalError("Token too large on line %i\n", tokenizer.current_line);
  tokenizer.current_token[length++] = c;
}

// A quoted token runs to the next double quote, taking every byte on the way;
// any other token runs to the next blank or ";".
void ReadToken() {
  ScriptSource& script = *tokenizer.current_script;
  int length = 0;
  if (*script.cursor == '"') {
    ++script.cursor;
    while (!AtEnd(script) && *script.cursor != '"') {
      AppendToToken(length, *script.cursor);
      if (*script.cursor++ == '\n') CountNewline();
    }
    if (!AtEnd(script)) ++script.cursor;
  } else {
    while (!AtEnd(script) && !IsBlank(*script.cursor) && *script.cursor != ';') {
      AppendToToken(length, *script.cursor++);
    }
  }
  tokenizer.current_token[length] = '\0';
}

enum class ScriptEnd { kInputUsedUp, kResumed };

// Closes the script that ran out; kResumed when an including script takes over.
ScriptEnd EndScript(bool may_cross_lines) {
  if (!may_cross_lines) FatalError("Line %i is incomplete\n", tokenizer.current_line);
  ScriptSource& script = *tokenizer.current_script;
  if (std::strcmp(script.name, kMemoryScriptName) == 0) return ScriptEnd::kInputUsedUp;
  TrackedFree(script.text);
  script.text = script.cursor = script.text_end = nullptr;
  if (tokenizer.current_script == FirstSlot()) return ScriptEnd::kInputUsedUp;
  --tokenizer.current_script;
  tokenizer.current_line = tokenizer.current_script->line;
  PrintProgress("returning to %s\n", tokenizer.current_script->name);
  return ScriptEnd::kResumed;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An entity text comes from whoever made the level, so it may only pull in
// files below the working directory, never name a place elsewhere.
bool LeavesTheWorkingDirectory(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return true;
  if (IsAsciiLetter(name[0]) && name[1] == ':') return true;
  const char* component = name;
  for (const char* p = name;; ++p) {
    if (*p != '/' && *p != '\\' && *p != '\0') continue;
    if (p - component == 2 && component[0] == '.' && component[1] == '.') return true;
    if (*p == '\0') return false;
    component = p + 1;
  }
}

}  // namespace

void StartMemoryScript(char* text, int32_t length, IncludeRule includes) {
  tokenizer.includes.refused = includes == IncludeRule::kRefused;
  tokenizer.current_script = FirstSlot();
  ScriptSource& script = *tokenizer.current_script;
  std::snprintf(script.name, sizeof script.name, "%s", kMemoryScriptName);
  script.text = text;
  script.cursor = text;
  script.text_end = text + length;
  script.line = 1;
}

// "$include" and its file name are handled here rather than by calling back
// into NextToken, and a finished file hands over to its includer the same way,
// so a hostile text cannot deepen the call stack. names_awaited counts the
// "$include" tokens whose file name is still to be read; each name must stand
// on the same line as its directive.
bool NextToken(bool may_cross_lines) {
  int names_awaited = 0;
  for (;;) {
    bool cross_lines = may_cross_lines && names_awaited == 0;
    if (!SkipToToken(cross_lines)) {
      if (EndScript(cross_lines) == ScriptEnd::kInputUsedUp) return false;
      continue;
    }
    ReadToken();
    if (std::strcmp(tokenizer.current_token, kIncludeDirective) == 0) {
      ++names_awaited;
      continue;
    }
    if (names_awaited > 0) {
      --names_awaited;
      PushScriptFile(tokenizer.current_token);
      continue;
    }
    return true;
  }
}

namespace {

[[noreturn]] void RefuseOutsideFile(const char* name) {
  FatalError("PushScriptFile: refusing to include %s: an included file must lie inside the working directory",
             name);
}

// Opens the file and counts it against the run's limits before its text is read.
std::FILE* OpenWithinLimits(const char* name) {
  if (tokenizer.includes.files == MAX_INCLUDE_DIRECTIVES) {
    FatalError("PushScriptFile: refusing to include %s: one run may include at most %i files (MAX_INCLUDE_DIRECTIVES)",
               name, MAX_INCLUDE_DIRECTIVES);
  }
  IncludedFile file = OpenIncludedFile(name);
  if (file.refused) RefuseOutsideFile(name);
  if (file.stream == nullptr) FatalError("Error opening %s: %s", name, std::strerror(file.error));
  if (file.size > MAX_INCLUDED_BYTES - tokenizer.includes.bytes) {
    std::fclose(file.stream);
    FatalError("PushScriptFile: refusing to include %s: one run may include at most %lld bytes of text "
               "(MAX_INCLUDED_BYTES, 64 MiB)",
               name, static_cast<long long>(MAX_INCLUDED_BYTES));
  }
  ++tokenizer.includes.files;
  tokenizer.includes.bytes += file.size;
  return file.stream;
}

}  // namespace

void PushScriptFile(const char* name) {
  if (tokenizer.current_script == LastSlot()) FatalError("script file exceeded MAX_INCLUDES");
  if (tokenizer.includes.refused) FatalError("PushScriptFile: refusing to include %s: includes are turned off", name);
  if (LeavesTheWorkingDirectory(name)) RefuseOutsideFile(name);
  ScriptSource& entry = *(tokenizer.current_script + 1);
  entry.text = entry.cursor = entry.text_end = nullptr;
  std::snprintf(entry.name, sizeof entry.name, "%s", name);
  int32_t length = LoadOpenedFile(OpenWithinLimits(entry.name), entry.name, &entry.text);
  PrintProgress("entering %s\n", entry.name);
  entry.cursor = entry.text;
  entry.text_end = entry.text + length;
  entry.line = 1;
  tokenizer.current_script = &entry;
}

// Every owned text still held has a non-null pointer: a finished file's is
// cleared when it is released, and slot 1 only ever borrows.
void ResetScriptTokenizer() {
  for (ScriptSource* script = FirstSlot() + 1; script <= LastSlot(); ++script) TrackedFree(script->text);
  tokenizer.include_stack = {};
  tokenizer.current_script = FirstSlot();
  std::memset(tokenizer.current_token, 0, sizeof tokenizer.current_token);
  tokenizer.current_line = 0;
  tokenizer.includes = IncludeAccounting{};
}
