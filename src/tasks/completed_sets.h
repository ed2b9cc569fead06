// The journal of completed thumbnail sets: the ids of the videos whose set a thumbnail task
// made complete and committed, each under a sequence number that only grows while the program
// runs. The page follows it with a cursor while a task runs, so that covers appear as they are
// made without testing every video's frame files on every poll. The program keeps one, which
// the context names (tasks/context.h): the generation, rebuild and selection pass write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kestrava {

class CompletionJournal {
 public:
  static constexpr std::size_t kCapacity = 100000;
  static constexpr std::size_t kReadLimit = 5000;

  // What follows a cursor: the ids recorded after it, oldest first (an id done twice comes
  // twice), and the cursor to read on from. too_old: the journal no longer holds every entry
  // after the cursor (they left the ring, or the cursor is of an earlier run of the program):
  // ids is then empty and next the newest entry.
  struct Page {
    std::vector<std::int64_t> ids;
    std::int64_t next = 0;
    bool too_old = false;
  };

  // Keeps the newest `capacity` entries (at least one).
  explicit CompletionJournal(std::size_t capacity = kCapacity);
  CompletionJournal(const CompletionJournal&) = delete;
  CompletionJournal& operator=(const CompletionJournal&) = delete;

  // Call only once the set's record is committed: a reader takes the set for stored.
  void record(std::int64_t video_id);
  // The entries after sequence number `after` (0: from the first), at most `limit`.
  Page read_after(std::int64_t after, std::size_t limit = kReadLimit) const;
  // The sequence number of the newest entry; 0 before the first.
  std::int64_t newest() const;

 private:
  const std::size_t capacity_;
  mutable std::mutex mu_;
  std::vector<std::int64_t> ring_;  // guarded by mu_; entry n at (n - 1) % capacity_
  std::int64_t newest_ = 0;         // guarded by mu_
};

}  // namespace kestrava
