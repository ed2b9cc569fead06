// What the system says of a listed folder: whether it is there and can be listed, whether it
// holds anything, and which device (volume) it lies on, so that an unmounted mount point or an
// unplugged drive's empty folder is told from a folder whose files were deleted.
#pragma once

#include <cstdint>
#include <string>

namespace kestrava {

enum class FolderState {
  listed,      // a folder whose entries could be read
  absent,      // nothing there, or a path through something that is no folder
  unreadable,  // there, but its status or its entries cannot be read (no access, I/O error)
};

struct FolderProbe {
  FolderState state = FolderState::absent;
  bool empty = false;         // listed and holding no entry
  std::uint64_t device = 0;   // when listed: POSIX st_dev; on Windows the volume serial number
  std::string error;          // the system's text when not listed
};

// Probes the folder at the UTF-8 `path`, symbolic links followed. Never throws.
FolderProbe probe_folder(const std::string& path);

}  // namespace kestrava
