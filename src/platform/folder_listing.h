// The entries of one folder, as the platform lists them.
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace kestrava {

struct FolderEntry {
  std::string name;        // as listed, UTF-8
  bool is_folder = false;  // a folder, or a symbolic link (a junction on Windows) that leads to one
  bool is_link = false;    // a symbolic link or junction: never to be entered
};

// The entries of the folder at the UTF-8 `folder` in the platform's listing order ("." and
// ".." left out). All or nothing: when the listing fails at its start or part-way, `ec` says
// why and the result is empty, so that no caller acts on a folder read in part. An entry whose
// type cannot be read counts as a file.
std::vector<FolderEntry> list_folder(const std::string& folder, std::error_code& ec);

}  // namespace kestrava
