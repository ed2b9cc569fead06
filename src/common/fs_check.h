// Checks on the file system that never throw.
#pragma once

#include <string>

namespace kestrava {

// True when an entry is found at `path`, symbolic links followed. A path that cannot be
// examined (no access, a drive that is not there, an invalid name) counts as missing.
bool path_exists(const std::string& path);

// The existence test for the cleanup, which must tell "gone" from "cannot be told": absent
// only when the system says nothing is there (no such entry, or a path through a file);
// unknown when the entry's status cannot be read (no access to a folder on the way, an I/O
// error, a name that cannot be converted).
enum class Presence { present, absent, unknown };
Presence path_presence(const std::string& path);

}  // namespace kestrava
