// Folder probe on POSIX systems through stat(2) and opendir(3).
#ifndef _WIN32

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/folder_probe.h"

namespace kestrava {

namespace {

FolderProbe failed(FolderState state, int err) {
  FolderProbe out;
  out.state = state;
  out.error = std::generic_category().message(err);
  return out;
}

// Only "nothing is there" makes a folder absent; every other failure leaves it unknown, and
// unknown is never taken for gone.
FolderState state_of_error(int err) {
  return err == ENOENT || err == ENOTDIR ? FolderState::absent : FolderState::unreadable;
}

}  // namespace

FolderProbe probe_folder(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return failed(FolderState::absent, ENOENT);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return failed(state_of_error(errno), errno);
  if (!S_ISDIR(st.st_mode)) return failed(FolderState::absent, ENOTDIR);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return failed(state_of_error(errno), errno);
  FolderProbe out;
  out.state = FolderState::listed;
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.empty = true;
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    out.empty = false;
    break;
  }
  const int err = errno;
  ::closedir(dir);
  if (out.empty && err != 0) return failed(FolderState::unreadable, err);
  return out;
}

}  // namespace kestrava

#endif
