// Plain file operations on UTF-8 paths, none of which throws: listing a directory's names,
// making a directory, renaming and removing a file.
#pragma once

#include <string>
#include <vector>

namespace kestrava {

// The names of the entries directly in `dir`, in no particular order; empty when it
// cannot be listed.
std::vector<std::string> list_names(const std::string& dir);
// Creates `dir` (and its parents) when absent; false when it is still no directory.
bool make_directories(const std::string& dir);
// Renames `from` to `to`, replacing a file there; the system's text on failure, else "".
std::string rename_file(const std::string& from, const std::string& to);
// Removes the file; false when it is still there.
bool remove_file(const std::string& path);

}  // namespace kestrava
