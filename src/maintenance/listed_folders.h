// Which listed video folder a record's path lies under, and whether that folder can be
// reached now: what the cleanup's preview reports and what keep_unreachable spares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/folder_probe.h"

namespace kestrava {

// True when `path` lies below `folder` the way the scan builds paths: the folder's exact
// text, then a separator, unless the folder text already ends with one (or, by Windows'
// rules, is a bare drive such as "C:"). `windows_rules` also takes "\" as a separator.
bool is_below_folder(std::string_view path, std::string_view folder, bool windows_rules);
bool is_below_folder(std::string_view path, std::string_view folder);  // the platform's rules

// True when the two folder texts name one folder by the platform's path rules: equal after
// each is read through the path boundary and made lexically normal ("." and ".." resolved,
// separators merged, a trailing separator dropped; on Windows "/" and "\" alike and ASCII
// letter case ignored). No call of the system: a link and its target are two folders.
bool same_folder(std::string_view a, std::string_view b);

struct ListedFolder {
  std::string folder;
  bool reachable = false;  // taken once, by folder_reachability
  std::string reason;      // when not reachable: one of the kUnreachable… texts
};

// Why a listed folder cannot be reached, as the cleanup's preview reports it.
inline constexpr const char* kUnreachableAbsent = "not_found";     // nothing is there
inline constexpr const char* kUnreachableUnreadable = "unreadable";  // there, but it cannot be listed
// Empty, on another device than the one its records were found on: the folder a volume is
// mounted on, or the letter of a drive, while the volume is not there.
inline constexpr const char* kUnreachableOtherDevice = "other_device";

// The reachability rule. A folder is reachable when it can be listed, unless it is empty and
// lies on another device than `scanned_on` (the one of its last successful scan; nullopt when
// none is known, as for a folder never scanned since devices were kept).
ListedFolder folder_reachability(const std::string& folder, const FolderProbe& probe,
                                 std::optional<std::uint64_t> scanned_on);

// The listed folders with their reachability now, in list order; `devices` by folder text as
// load_folder_devices of store/folder_devices.h gives them.
std::vector<ListedFolder> listed_folders_now(const std::vector<std::string>& folders,
                                             const std::unordered_map<std::string, std::uint64_t>& devices);

// The index of the listed folder `path` belongs to: the longest folder text it lies below
// (the most specific one); nullopt when it lies under none.
std::optional<std::size_t> owning_folder(std::string_view path, const std::vector<ListedFolder>& folders);

// True when `path` lies below some listed folder that cannot be reached now.
bool under_unreachable_folder(std::string_view path, const std::vector<ListedFolder>& folders);

}  // namespace kestrava
