// Checks on the file system that never throw.
#pragma once

#include <string>

namespace kestrava {

// True when an entry is found at `path`, symbolic links followed. A path that cannot be
// examined (no access, a drive that is not there, an invalid name) counts as missing.
bool path_exists(const std::string& path);

}  // namespace kestrava
