// Reading film strips ahead of the task that writes them, on threads of their own: as many
// videos in flight as the machine has processors, each strip's decoder on one thread, with
// every failure of a read turned into that file's error instead of an end of the program.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "thumbnailer/strip_reader.h"

namespace kestrava {

// The strips of paths[i], `frames` frames each, read while the caller writes the ones before.
// Only reading happens on the threads; the caller keeps every write and log line on its own
// thread, in order. take() is called with 0, 1, 2, ... in turn. Leaving stops the reads in
// flight (their `stop` answers true) and waits for them.
class StripAhead {
 public:
  StripAhead(std::vector<std::string> paths, int frames, StripReader reader, std::function<bool()> cancelled,
             std::size_t in_flight);
  StripAhead(const StripAhead&) = delete;
  StripAhead& operator=(const StripAhead&) = delete;
  ~StripAhead();
  // Never throws for a read that failed: that is told in the strip's open_error.
  // Throws VideoModuleMissing when no file can be read at all.
  StripImage take(std::size_t idx);

 private:
  void start(const std::string& path);
  std::vector<std::string> paths_;
  int frames_;
  StripReader reader_;
  std::function<bool()> cancelled_;
  std::size_t in_flight_;
  std::size_t next_ = 0;
  std::atomic<bool> abandoned_{false};
  std::deque<std::future<StripImage>> pending_;
};

// One per processor the program may run on, at least one.
std::size_t strips_in_flight();

}  // namespace kestrava
