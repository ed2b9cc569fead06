// Small helpers that put records into the test's catalogue and read them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/records.h"
#include "store/unit_of_work.h"
#include "support/test_env.h"

namespace kestrava::testing {

struct NewVideo {
  std::string file_path;
  std::optional<std::string> tags = std::string();
  std::int64_t star_count = 0;
  std::string comment3 = {};
};

// Adds the records in one commit and returns their ids, in order.
inline std::vector<std::int64_t> add_videos(const std::vector<NewVideo>& videos) {
  UnitOfWork uow(test_db());
  std::vector<Video> added;
  for (const auto& nv : videos) {
    Video v = uow.add_video();
    auto slash = nv.file_path.find_last_of("/\\");
    v.set_filename(slash == std::string::npos ? nv.file_path : nv.file_path.substr(slash + 1));
    v.set_file_path(nv.file_path);
    v.set_tags(nv.tags);
    v.set_star_count(nv.star_count);
    v.set_comment3(nv.comment3);
    added.push_back(v);
  }
  uow.commit();
  std::vector<std::int64_t> ids;
  for (auto& v : added) ids.push_back(v.id());
  return ids;
}

inline std::int64_t add_video(const std::string& path, std::optional<std::string> tags = std::string()) {
  return add_videos({NewVideo{path, std::move(tags)}}).front();
}

// The stored row, read by a unit of work of its own (nullopt when there is none).
inline std::optional<VideoRow> stored(std::int64_t id) {
  UnitOfWork uow(test_db());
  auto v = uow.find_video(id);
  if (!v) return std::nullopt;
  return v->row();
}

inline std::optional<std::string> stored_tags(std::int64_t id) { return stored(id)->tags; }

}  // namespace kestrava::testing
