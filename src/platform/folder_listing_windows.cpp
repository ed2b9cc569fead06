// Folder listing on Windows through FindFirstFileExW on the path boundary's form of the
// folder, so that a folder of any length is listed (the C runtime's directory functions stop
// at MAX_PATH).
#ifdef _WIN32

#include <windows.h>

#include "common/path_text.h"
#include "platform/folder_listing.h"
#include "platform/win_text.h"

namespace kestrava {

namespace {

// The error condition of a Windows error, so that callers test it as on POSIX.
std::error_code error_of(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_NOT_READY:
    case ERROR_INVALID_DRIVE:
      return std::make_error_code(std::errc::no_such_device);
    case ERROR_DIRECTORY:
      return std::make_error_code(std::errc::not_a_directory);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::make_error_code(std::errc::filename_too_long);
    default:
      return std::error_code(static_cast<int>(code), std::system_category());
  }
}

}  // namespace

std::vector<FolderEntry> list_folder(const std::string& folder, std::error_code& ec) {
  ec.clear();
  if (folder.empty()) {  // names no folder, as on POSIX (a bare "*" would list the current one)
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return {};
  }
  std::wstring pattern = path_from_utf8(folder).native();
  // "C:" names the current folder of drive C, as it does to every other file function.
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':')
    pattern += L'\\';
  pattern += L'*';
  // The pattern is longer than the folder: made extended again if that makes it long.
  pattern = path_from_utf8(win::narrow(pattern)).native();
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    ec = error_of(GetLastError());
    return {};
  }
  std::vector<FolderEntry> entries;
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    FolderEntry e;
    e.name = win::narrow(name);
    e.is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    e.is_link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK || data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
    entries.push_back(std::move(e));
  } while (FindNextFileW(find, &data));
  const DWORD last = GetLastError();
  FindClose(find);
  if (last != ERROR_NO_MORE_FILES) {
    ec = error_of(last);
    return {};
  }
  return entries;
}

}  // namespace kestrava

#endif
