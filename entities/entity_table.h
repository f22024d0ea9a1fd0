// The entities of a level (the world and every object placed in it) as a
// fixed table of key/value pair lists, built once from the level's entity text.
#pragma once

#include <array>
#include <cstdint>

#include "entities/script_tokenizer.h"

// One key/value pair. An entity's list runs in the reverse of the text order:
// every pair is put at the head.
struct EntityPair {
  EntityPair* next_pair;
  char* key_text;
  char* value_text;
};

struct Entity {
  EntityPair* pairs;
};

inline constexpr int MAX_MAP_ENTITIES = 2048;
inline constexpr int MAX_KEY_LENGTH = 30;
inline constexpr int MAX_VALUE_LENGTH = 1022;

// Entity i comes from the i-th block of the text; entity 0 is the world.
extern std::array<Entity, MAX_MAP_ENTITIES> entity_table;
extern int32_t num_entities;

// Fills entity_table and num_entities from entdata of the loaded level, with
// the text's includes allowed or refused. Any malformed text ends the run with
// a message.
void ParseEntityLump(IncludeRule includes = IncludeRule::kAllowed);

// Reads one "{" ... "}" block into the next entry; false when no tokens remain.
bool ParseEntity();

// Builds a pair from the key in tokenizer.current_token and the value that
// must follow on the same line. The pair is not linked into any list.
EntityPair* ParseEpar();

// Cuts blanks (bytes that read as at most 32 when signed) off the end.
void TrimTrailingSpace(char* text);

// The value of the first pair in list order (so the last in the text) whose
// key matches exactly, or an empty string; never null.
const char* GetEntityValue(const Entity& entity, const char* key);

// Releases every pair and returns the table to its state at process start.
// ResetProcessState calls it; the table's own tests call it between texts.
void ClearEntityTable();
