// Reading videos' frames ahead of the task that writes them, on threads of their own, with
// every failure of a read turned into that file's error instead of an end of the program.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "thumbnailer/frame_positions.h"
#include "thumbnailer/frame_sampler.h"

namespace kestrava {

// What reads a video's frames: read_video_frames() in the program, another in tests.
using FrameReader =
    std::function<VideoFrames(const std::string& path, const PositionsFor& positions_for, const std::function<bool()>& stop)>;

// reader(path, ...) with anything it throws (bad_alloc, cv::Exception, a path that does not
// convert, ...) turned into a file that did not open, its reason the exception's text; but
// VideoModuleMissing, which is no fault of the file, is passed on.
VideoFrames read_frames_guarded(const FrameReader& reader, const std::string& path, const PositionsFor& positions_for,
                                const std::function<bool()>& stop);

// The frames of paths[i], read at the fixed positions while the caller writes the one before:
// several videos in flight. Only reading happens on the read-ahead threads; the caller keeps
// every write, commit and log line on its own thread, in order. take() is called with
// 0, 1, 2, ... in turn. Leaving stops the reads in flight (their `stop` answers true) and
// waits for them.
class ReadAhead {
 public:
  ReadAhead(std::vector<std::string> paths, FrameReader reader, std::function<bool()> cancelled);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead();
  // The frames of paths[idx], keeping the reads of the ones after it going. Never throws for
  // a read that failed: that is told in the frames' open_error. Throws VideoModuleMissing
  // when no file can be read at all.
  VideoFrames take(std::size_t idx);

 private:
  void start(const std::string& path);
  std::vector<std::string> paths_;
  FrameReader reader_;
  std::function<bool()> cancelled_;
  std::size_t next_ = 0;
  std::atomic<bool> abandoned_{false};
  std::deque<std::future<VideoFrames>> pending_;
};

}  // namespace kestrava
