// The journal of completed thumbnail sets: a ring of the newest ids under one lock.
#include "tasks/completed_sets.h"

#include <algorithm>

namespace kestrava {

CompletionJournal::CompletionJournal(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void CompletionJournal::record(std::int64_t video_id) {
  std::lock_guard lock(mu_);
  const auto slot = static_cast<std::size_t>(newest_) % capacity_;
  // The ring grows to its capacity as entries come, then overwrites the oldest.
  if (ring_.size() < capacity_) ring_.push_back(video_id);
  else ring_[slot] = video_id;
  ++newest_;
}

CompletionJournal::Page CompletionJournal::read_after(std::int64_t after, std::size_t limit) const {
  std::lock_guard lock(mu_);
  Page page;
  const auto held = static_cast<std::int64_t>(ring_.size());
  const std::int64_t oldest_kept = newest_ - held;  // the entries held are oldest_kept + 1 ..
  if (after < oldest_kept || after > newest_) {
    page.next = newest_;
    page.too_old = true;
    return page;
  }
  const std::int64_t last = std::min(newest_, after + static_cast<std::int64_t>(std::min(limit, capacity_)));
  page.ids.reserve(static_cast<std::size_t>(last - after));
  for (std::int64_t n = after + 1; n <= last; ++n) page.ids.push_back(ring_[static_cast<std::size_t>(n - 1) % capacity_]);
  page.next = last;
  return page;
}

std::int64_t CompletionJournal::newest() const {
  std::lock_guard lock(mu_);
  return newest_;
}

}  // namespace kestrava
