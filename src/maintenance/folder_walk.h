// The walk of one folder tree for the folder scan: top-down, depth-first, in the order in
// which the platform lists each folder.
#pragma once

#include <functional>
#include <string>

namespace kestrava {

using StopAsked = std::function<bool()>;
// `folder` is the text of the folder holding the entry, `name` the entry's name as listed.
using FileVisitor = std::function<void(const std::string& folder, const std::string& name)>;
// `folder` could not be read; `reason` says why, in words for the activity log.
using UnreadableFolder = std::function<void(const std::string& folder, const std::string& reason)>;

// Walks the tree below `root`. For each folder, starting with `root`: asks `stop` (on
// reaching the folder, before any of its files) and ends the whole walk when it answers
// true; otherwise calls `on_file` for each entry that is not a folder, in listing order, then
// walks each sub-folder to its full depth, in listing order.
//
// Folder texts are `root` exactly as given, joined with the sub-folder names by the
// platform's path join. A folder, or a symbolic link that leads to one, counts as a folder;
// links are never entered. Every other entry (links to files, broken links) is a file.
// A folder that cannot be listed (no access, vanished, a plain file), or whose listing fails
// part-way, is skipped with everything below it: none of its files is visited. Each such
// folder is told to `on_unreadable` (when given) before the walk goes on, except a `root`
// that names a plain file, which is no folder to read.
//
// Returns false when `stop` ended the walk.
bool walk_folder_tree(const std::string& root, const StopAsked& stop, const FileVisitor& on_file,
                      const UnreadableFolder& on_unreadable = {});

}  // namespace kestrava
