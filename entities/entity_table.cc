#include "entities/entity_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/fatal_error.h"
#include "common/process_state.h"
#include "common/tracked_memory.h"
#include "entities/script_tokenizer.h"
#include "level/level_tables.h"

std::array<Entity, MAX_MAP_ENTITIES> entity_table;
int32_t num_entities;

namespace {

[[maybe_unused]] const bool reset_added = AddProcessStateReset(ClearEntityTable);

// The entities a parse has filled since the table was last cleared: only
// they hold pairs, and clearing looks at no others.
int32_t entities_filled = 0;

bool TokenIs(const char* text) { return std::strcmp(tokenizer.current_token, text) == 0; }

void RequireLengthAtMost(size_t limit) {
  if (std::strlen(tokenizer.current_token) > limit) FatalError("ParseEpar: token too long");
}

void FreePair(EntityPair* pair) {
  TrackedFree(pair->key_text);
  TrackedFree(pair->value_text);
  TrackedFree(pair);
}

// A pair being built is owned until it is returned, so that a refused
// allocation for one of its texts releases what was made before it.
struct PairRelease {
  void operator()(EntityPair* pair) const { FreePair(pair); }
};
using OwnedPair = std::unique_ptr<EntityPair, PairRelease>;

}  // namespace

void ParseEntityLump(IncludeRule includes) {
  num_entities = 0;
  StartMemoryScript(entdata.data(), entdata_size, includes);
  while (ParseEntity()) {
  }
}

bool ParseEntity() {
  if (!NextToken(true)) return false;
  if (!TokenIs("{")) FatalError("ParseEntity: { not found");
  if (num_entities == MAX_MAP_ENTITIES) FatalError("num_entities == MAX_MAP_ENTITIES");
  Entity& entity = entity_table[num_entities++];
  entities_filled = std::max(entities_filled, num_entities);
  for (;;) {
    if (!NextToken(true)) FatalError("ParseEntity: EOF without closing brace");
    if (TokenIs("}")) return true;
    EntityPair* pair = ParseEpar();
    pair->next_pair = entity.pairs;
    entity.pairs = pair;
  }
}

// Both tokens are read and checked before anything is allocated, so that a
// stop part way through leaves no memory outside the table.
EntityPair* ParseEpar() {
  RequireLengthAtMost(MAX_KEY_LENGTH);
  char key[MAX_KEY_LENGTH + 1];
  std::memcpy(key, tokenizer.current_token, std::strlen(tokenizer.current_token) + 1);
  NextToken(false);
  RequireLengthAtMost(MAX_VALUE_LENGTH);

  OwnedPair pair(static_cast<EntityPair*>(TrackedMalloc(static_cast<int32_t>(sizeof(EntityPair)))));
  std::memset(pair.get(), 0, sizeof *pair);
  pair->key_text = DupString(key);
  pair->value_text = DupString(tokenizer.current_token);
  TrimTrailingSpace(pair->key_text);
  TrimTrailingSpace(pair->value_text);
  return pair.release();
}

void TrimTrailingSpace(char* text) {
  for (size_t length = std::strlen(text); length > 0 && IsBlank(text[length - 1]); --length) {
    text[length - 1] = '\0';
  }
}

const char* GetEntityValue(const Entity& entity, const char* key) {
  for (const EntityPair* pair = entity.pairs; pair != nullptr; pair = pair->next_pair) {
    if (std::strcmp(pair->key_text, key) == 0) return pair->value_text;
  }
  return "";
}

void ClearEntityTable() {
  for (int32_t e = 0; e < entities_filled; ++e) {
    Entity& entity = entity_table[static_cast<size_t>(e)];
    while (entity.pairs != nullptr) {
      EntityPair* pair = entity.pairs;
      entity.pairs = pair->next_pair;
      FreePair(pair);
    }
  }
  entities_filled = 0;
  num_entities = 0;
}
