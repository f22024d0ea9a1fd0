/*
 * Converts a path in Windows builds and passes it through unchanged in others.
 */
#include "testing/target_path.h"

#include <algorithm>

std::string TargetPath(const std::string& path) {
#ifdef _WIN32
  // A second "/" marks a network path such as "//host/share", which gets no drive; a lone "/"
  // does.
  std::string target = !path.empty() && path[0] == '/' && (path.size() < 2 || path[1] != '/') ? "Z:" + path : path;
  std::replace(target.begin(), target.end(), '/', '\\');
  return target;
#else
  return path;
#endif
}
