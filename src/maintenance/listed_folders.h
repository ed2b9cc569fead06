// Which listed video folder a record's path lies under, and whether that folder can be
// reached now: what the cleanup's preview reports and what keep_unreachable spares.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

// True when `path` lies below `folder` the way the scan builds paths: the folder's exact
// text, then a separator, unless the folder text already ends with one (or, by Windows'
// rules, is a bare drive such as "C:"). `windows_rules` also takes "\" as a separator.
bool is_below_folder(std::string_view path, std::string_view folder, bool windows_rules);
bool is_below_folder(std::string_view path, std::string_view folder);  // the platform's rules

struct ListedFolder {
  std::string folder;
  bool reachable = false;  // the existence test, taken once
};

// The listed folders with their reachability, in list order.
std::vector<ListedFolder> listed_folders_now(const std::vector<std::string>& folders);

// The index of the listed folder `path` belongs to: the longest folder text it lies below
// (the most specific one); nullopt when it lies under none.
std::optional<std::size_t> owning_folder(std::string_view path, const std::vector<ListedFolder>& folders);

// True when `path` lies below some listed folder that cannot be reached now.
bool under_unreachable_folder(std::string_view path, const std::vector<ListedFolder>& folders);

}  // namespace kestrava
