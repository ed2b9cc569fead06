// The table `video_media`: what each file is (picture size, frame rate, codec, bit rate),
// noted while a task has the file open anyway, beside `videos` (whose layout stays as it is).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrava {

class DeclaredTable;
class UnitOfWork;

struct StoredMedia {
  std::int64_t video_id = 0;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<double> fps;
  std::optional<std::string> codec;        // the stream's codec name, e.g. "h264"
  std::optional<std::int64_t> bit_rate;    // bits a second
};

// The table's declaration, created at start when missing (store/side_tables.h).
const DeclaredTable& video_media_table();

// Stores (replacing) the row of `info.video_id` at the next commit of `uow`.
void save_media_info(UnitOfWork& uow, const StoredMedia& info);

// Every committed row whose video is in the catalogue, in ascending id order.
std::vector<StoredMedia> load_media_infos(UnitOfWork& uow);

}  // namespace kestrava
