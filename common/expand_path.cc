/*
 * Joins a name that is not absolute directly onto base_directory, adding no separator.
 */
#include "common/expand_path.h"

#include <cstdio>

char base_directory[BASE_DIRECTORY_SIZE];

namespace {
char expanded_path[1024];
}

const char* ExpandPath(const char* name) {
  // An empty name has no name[1] to test.
  if (name[0] == '/' || name[0] == '\\' || (name[0] != '\0' && name[1] == ':')) {
    return name;
  }
  std::snprintf(expanded_path, sizeof expanded_path, "%s%s", base_directory, name);
  return expanded_path;
}
