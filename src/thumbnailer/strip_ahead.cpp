// The read-ahead of the film strip task.
#include "thumbnailer/strip_ahead.h"

#include <exception>
#include <utility>

#include "platform/processors.h"
#include "thumbnailer/video_module_missing.h"

namespace kestrava {
namespace {

StripImage failed_read(std::string reason) {
  StripImage strip;
  strip.open_error = std::move(reason);
  return strip;
}

// A read that throws (bad_alloc, cv::Exception, a path that does not convert) becomes its
// file's line: thrown on a thread of its own it would leave its future without a value. A
// decode side that cannot be loaded is no file's fault: the future carries it to the task.
StripImage read_guarded(const StripReader& reader, const std::string& path, int frames,
                        const std::function<bool()>& stop) {
  try {
    return reader(path, frames, stop);
  } catch (const VideoModuleMissing&) {
    throw;
  } catch (const std::exception& e) {
    return failed_read(e.what());
  } catch (...) {
    return failed_read("読み込み中に不明なエラーが発生しました");
  }
}

}  // namespace

std::size_t strips_in_flight() { return usable_processors(); }

StripAhead::StripAhead(std::vector<std::string> paths, int frames, StripReader reader,
                       std::function<bool()> cancelled, std::size_t in_flight)
    : paths_(std::move(paths)),
      frames_(frames),
      reader_(std::move(reader)),
      cancelled_(std::move(cancelled)),
      in_flight_(in_flight == 0 ? 1 : in_flight) {}

StripAhead::~StripAhead() {
  abandoned_ = true;
  for (auto& f : pending_)
    if (f.valid()) f.wait();
}

StripImage StripAhead::take(std::size_t idx) {
  while (next_ < paths_.size() && next_ < idx + in_flight_) start(paths_[next_++]);
  if (pending_.empty()) return failed_read("読み込みが始まっていません");
  std::future<StripImage> front = std::move(pending_.front());
  pending_.pop_front();
  try {
    return front.get();
  } catch (const VideoModuleMissing&) {
    throw;
  } catch (const std::exception& e) {  // the thread could not be started (system out of threads)
    return failed_read(e.what());
  }
}

void StripAhead::start(const std::string& path) {
  try {
    pending_.push_back(std::async(std::launch::async, [this, path] {
      return read_guarded(reader_, path, frames_, [this] { return abandoned_ || cancelled_(); });
    }));
  } catch (const std::exception& e) {
    std::promise<StripImage> failed;
    failed.set_value(failed_read(e.what()));
    pending_.push_back(failed.get_future());
  }
}

}  // namespace kestrava
