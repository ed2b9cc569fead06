// The folder scan: registers every video file below the listed folders that has no record.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrava {

class Clock;
class UnitOfWork;

// True when the lower-cased name ends with ".mp4", ".avi", ".mkv", ".wmv", ".mov", ".ts" or
// ".m2ts". Lower-casing follows Unicode, so the Kelvin sign (U+212A) counts as "k".
bool has_video_suffix(std::string_view name);

// The body of scan_directory_task: reads the video folder list through `uow`, walks each
// listed folder, adds the new records, commits at every 100th addition and at the end, and
// logs each step; a file whose status cannot be read is stamped by `clock`. `cancelled` is
// asked on reaching each folder of a walk and after each listed folder's walk. A path met a second time before the next commit is skipped.
// Throws when a look-up or a commit fails (records since the last commit are then lost).
void scan_video_folders(UnitOfWork& uow, const Clock& clock, const std::function<bool()>& cancelled);
// The same for the listed folders named in `only` (texts as the list writes them), in list
// order; the other listed folders are not looked at. A folder in `only` that is no longer
// listed is not scanned.
void scan_listed_folders(UnitOfWork& uow, const Clock& clock, const std::function<bool()>& cancelled,
                         const std::vector<std::string>& only);

}  // namespace kestrava
