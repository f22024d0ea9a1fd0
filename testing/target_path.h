// Names a file of the build host the way a program on the target sees it. A
// Windows build run under Wine is handed Unix paths by the build (the programs'
// own, the source folder's); Wine shows the Unix root as drive Z:, and only
// with the drive letter does such a path survive a change of drive.
#pragma once

#include <string>

// On Windows: "/work/a/b" becomes "Z:\work\a\b" and every "/" a "\"; other
// paths keep their drive. Elsewhere the path unchanged.
std::string TargetPath(const std::string& path);
