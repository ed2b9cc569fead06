// The user's videos folder on Windows: the Videos known folder of the shell, which follows the
// user's own choice of location (a folder moved to another drive, or into OneDrive).
#ifdef _WIN32

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "common/path_text.h"
#include "platform/user_folders.h"
#include "platform/win_text.h"

namespace kestrava {

std::optional<std::string> user_videos_folder() {
  PWSTR wide = nullptr;
  // KF_FLAG_DONT_VERIFY is not given: the shell checks that the folder is there.
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Videos, 0, nullptr, &wide);
  std::string folder;
  if (SUCCEEDED(hr) && wide != nullptr) folder = win::narrow(wide);
  CoTaskMemFree(wide);
  if (folder.empty()) return std::nullopt;
  std::error_code ec;
  try {
    if (!std::filesystem::is_directory(path_from_utf8(folder), ec)) return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return folder;
}

}  // namespace kestrava

#endif  // _WIN32
