// The watcher's schedule of one-folder scans.
#include "maintenance/scan_schedule.h"

namespace kestrava {

namespace {
// Beyond this many changed entries the sizes are not compared: the quiet period alone decides
// (a copy of thousands of files is stat'ed by the scan itself anyway).
constexpr std::size_t kMostLooked = 2'000;
}  // namespace

void ScanSchedule::changed(const std::string& folder, const std::string& path, Millis now) {
  Plan& p = plans_[folder];
  p.dirty = true;
  p.looked = false;
  p.sizes.clear();
  p.due = first_look_at(now);
  if (!path.empty() && p.paths.size() < kMostLooked) p.paths.insert(path);
}

// The first look comes `size_look` before the quiet period ends, so that the second one ends it:
// a folder quiet that long with its sizes unchanged is scanned then, not a look later.
Millis ScanSchedule::first_look_at(Millis change) const {
  return change + (times_.quiet > times_.size_look ? times_.quiet - times_.size_look : 0);
}

void ScanSchedule::forget(const std::string& folder) { plans_.erase(folder); }

void ScanSchedule::scan_ended(const std::string& folder) {
  const auto it = plans_.find(folder);
  if (it == plans_.end()) return;
  it->second.running = false;
  if (!it->second.dirty) plans_.erase(it);
}

std::map<std::string, std::optional<std::uint64_t>> ScanSchedule::sizes_now(const Plan& plan, const SizeOf& size_of) {
  std::map<std::string, std::optional<std::uint64_t>> sizes;
  for (const std::string& path : plan.paths) sizes[path] = size_of(path);
  return sizes;
}

std::optional<std::string> ScanSchedule::next_scan(Millis now, const SizeOf& size_of, bool others_busy) {
  for (auto& [folder, p] : plans_) {
    if (!p.dirty || p.running || now < p.due) continue;
    if (!p.looked) {
      p.looked = true;
      p.sizes = sizes_now(p, size_of);
      p.due = now + times_.size_look;
      continue;
    }
    if (!p.sizes.empty()) {
      auto again = sizes_now(p, size_of);
      if (again != p.sizes) {
        // Still being written: wait for a quiet period again.
        p.looked = false;
        p.sizes.clear();
        p.due = first_look_at(now);
        continue;
      }
    }
    if (others_busy) {
      p.due = now + times_.retry;
      continue;
    }
    p.dirty = false;
    p.running = true;
    p.looked = false;
    p.paths.clear();
    p.sizes.clear();
    return folder;
  }
  return std::nullopt;
}

std::optional<Millis> ScanSchedule::next_wake() const {
  std::optional<Millis> wake;
  for (const auto& [folder, p] : plans_) {
    if (!p.dirty || p.running) continue;
    if (!wake || p.due < *wake) wake = p.due;
  }
  return wake;
}

bool ScanSchedule::scanning(const std::string& folder) const {
  const auto it = plans_.find(folder);
  return it != plans_.end() && it->second.running;
}

bool ScanSchedule::waiting(const std::string& folder) const {
  const auto it = plans_.find(folder);
  return it != plans_.end() && it->second.dirty;
}

}  // namespace kestrava
