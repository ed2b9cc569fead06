// The three settings kept in the settings table, and the video folder list rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

class UnitOfWork;

inline constexpr const char* kVideoDirKey = "VIDEO_DIR";
inline constexpr const char* kThumbSizeKey = "THUMB_SIZE";
inline constexpr const char* kUiPreferencesKey = "UI_PREFERENCES";
inline constexpr const char* kDefaultVideoDir = "C:\\Videos";
inline constexpr std::int64_t kDefaultThumbSize = 640;

// The VIDEO_DIR value when its record exists (also when empty), else "C:\Videos".
std::string get_video_dir(UnitOfWork& uow);
// THUMB_SIZE parsed as an integer; 640 when absent or not integer text (beyond 64 bits too).
std::int64_t get_thumb_size(UnitOfWork& uow);

// The folder list text read into the video folder list: commas and line feeds separate,
// items empty after trimming are dropped, each item is trimmed, then loses its leading and
// trailing double quotes, then its leading and trailing single quotes.
std::vector<std::string> read_folder_list(std::string_view text);

// Adds the record `key` or replaces its value (pending until commit).
void put_setting(UnitOfWork& uow, const std::string& key, const std::string& value);

}  // namespace kestrava
