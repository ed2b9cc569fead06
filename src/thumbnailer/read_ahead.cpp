// The read-ahead of the generation task, and the guard every frame read goes through.
#include "thumbnailer/read_ahead.h"

#include <exception>
#include <thread>
#include <utility>

namespace kestrava {
namespace {

// Reads beyond the one being written: a frame-threaded decoder keeps many processors busy
// only in long runs, so between seeks their time goes to the next videos (measured: two
// ahead on 16 processors; one is as good as more on few).
std::size_t depth() { return std::thread::hardware_concurrency() >= 8 ? 2 : 1; }

VideoFrames failed_read(std::string reason) {
  VideoFrames video;
  video.open_error = std::move(reason);
  return video;
}

}  // namespace

VideoFrames read_frames_guarded(const FrameReader& reader, const std::string& path, const PositionsFor& positions_for,
                                const std::function<bool()>& stop) {
  // A read that throws must become its file's line: thrown on a read-ahead thread it would
  // leave its future without a value, and the wait at the end would end the program.
  try {
    return reader(path, positions_for, stop);
  } catch (const VideoModuleMissing&) {
    throw;  // carried by the future to the task, which ends with its sentence
  } catch (const std::exception& e) {
    return failed_read(e.what());
  } catch (...) {
    return failed_read("読み込み中に不明なエラーが発生しました");
  }
}

ReadAhead::ReadAhead(std::vector<std::string> paths, FrameReader reader, std::function<bool()> cancelled)
    : paths_(std::move(paths)), reader_(std::move(reader)), cancelled_(std::move(cancelled)) {}

ReadAhead::~ReadAhead() {
  abandoned_ = true;
  for (auto& f : pending_)
    if (f.valid()) f.wait();
}

VideoFrames ReadAhead::take(std::size_t idx) {
  while (next_ < paths_.size() && next_ <= idx + depth()) start(paths_[next_++]);
  if (pending_.empty()) return failed_read("読み込みが始まっていません");
  std::future<VideoFrames> front = std::move(pending_.front());
  pending_.pop_front();
  try {
    return front.get();
  } catch (const VideoModuleMissing&) {
    throw;
  } catch (const std::exception& e) {  // the thread could not be started (system out of threads)
    return failed_read(e.what());
  }
}

void ReadAhead::start(const std::string& path) {
  try {
    pending_.push_back(std::async(std::launch::async, [this, path] {
      const PositionsFor positions = [](double frame_count) { return fixed_positions(frame_count); };
      return read_frames_guarded(reader_, path, positions, [this] { return abandoned_ || cancelled_(); });
    }));
  } catch (const std::exception& e) {
    std::promise<VideoFrames> failed;
    failed.set_value(failed_read(e.what()));
    pending_.push_back(failed.get_future());
  }
}

}  // namespace kestrava
