// The catalogue's version: a short text that changes whenever a commit has touched `videos`,
// so that a page holding an earlier listing can tell whether it is still current without
// reading the listing again. Each Database keeps one (store/database.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace kestrava {

class CatalogueVersion {
 public:
  // Draws the run number afresh: the file may have been changed by anything while it was not
  // open here.
  CatalogueVersion();
  CatalogueVersion(const CatalogueVersion&) = delete;
  CatalogueVersion& operator=(const CatalogueVersion&) = delete;

  // Called by the unit of work after each successful commit; `touched_videos` says whether the
  // commit inserted, changed or removed a video. Thread-safe.
  void note_commit(bool touched_videos);

  // "{run}-{count}": `run` is the number drawn when the database was opened, `count` counts the
  // commits that touched `videos` since. Two equal versions mean the same `videos` rows, as far
  // as this program knows.
  std::string text() const;

 private:
  const std::uint64_t run_id_;
  std::atomic<std::uint64_t> video_commits_{0};
};

}  // namespace kestrava
