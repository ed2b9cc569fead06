// Records for the exchange tests, put in and read back through units of work of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/database.h"
#include "store/records.h"
#include "store/unit_of_work.h"
#include "support/test_env.h"

namespace kestrava::testing {

inline std::int64_t add_video(const std::string& file_path, const std::string& tags, std::int64_t stars,
                              const std::string& comment3 = "") {
  UnitOfWork uow(test_db());
  Video v = uow.add_video();
  v.set_filename(file_path.substr(file_path.find_last_of("/\\") + 1));
  v.set_file_path(file_path);
  v.set_tags(tags);
  v.set_star_count(stars);
  v.set_comment3(comment3);
  uow.commit();
  return v.id();
}

inline VideoRow stored(std::int64_t id) {
  UnitOfWork uow(test_db());
  std::optional<Video> v = uow.find_video(id);
  return v ? v->row() : VideoRow{};
}

}  // namespace kestrava::testing
