// Folder probe on Windows: the folder's handle gives its volume serial number, and a search
// of its entries tells whether it can be listed and holds anything.
#ifdef _WIN32

#include <windows.h>

#include <string>

#include "platform/folder_probe.h"
#include "platform/win_text.h"

namespace kestrava {

namespace {

// Only "nothing is there" makes a folder absent; a drive that is not ready, a denied access
// or a network failure leaves it unreadable, never gone.
FolderState state_of_error(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
      return FolderState::absent;
    default:
      return FolderState::unreadable;
  }
}

FolderProbe failed(DWORD code) {
  FolderProbe out;
  out.state = state_of_error(code);
  out.error = win::error_text(code);
  return out;
}

}  // namespace

FolderProbe probe_folder(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return failed(ERROR_PATH_NOT_FOUND);
  std::wstring wide = win::widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failed(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return failed(ERROR_DIRECTORY);
  // FILE_FLAG_BACKUP_SEMANTICS is what opens a folder rather than a file.
  HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failed(GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL got = GetFileInformationByHandle(h, &info);
  const DWORD info_error = got ? 0 : GetLastError();
  CloseHandle(h);
  if (!got) return failed(info_error);

  if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
  wide += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(wide.c_str(), &found);
  FolderProbe out;
  out.state = FolderState::listed;
  out.device = info.dwVolumeSerialNumber;
  out.empty = true;
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND) return out;  // a drive's root with nothing on it
    // The folder is there (its handle opened): whatever keeps it from being listed, it is not gone.
    FolderProbe denied = failed(code);
    denied.state = FolderState::unreadable;
    return denied;
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    out.empty = false;
    break;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return out;
}

}  // namespace kestrava

#endif
