// Small videos made once per test run with ffmpeg's lavfi test sources, in a temporary
// directory removed at exit. testsrc draws a moving picture with a running counter, so
// frames taken at different positions give JPEG files of different sizes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace kestrava::testing {

struct TestVideos {
  std::string mp4;          // 320x240, 25 fps, 2 s: 50 frames
  std::string mkv;          // the same picture in Matroska
  std::string avi;          // the same picture as MPEG-4 part 2 in AVI
  std::string late_frames;  // 2 s of frames in a 4 s container: fixed positions 3 to 5 unreadable
  std::string no_frames;    // an mp4 cut right after its header: opens, no frame reads
  std::string raw_stream;   // a bare H.264 stream: OpenCV reports a negative frame count
  std::string not_video;    // text under a video name: does not open
};

namespace detail {

inline void run_ffmpeg(const std::string& args, const std::string& out) {
  const std::string cmd = "ffmpeg -nostdin -v error -y " + args + " '" + out + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + cmd);
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class VideoDir {
 public:
  VideoDir() {
    // FFmpeg's decoder complaints about the broken files would fill the test output.
    setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0);
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("kestrava-videos-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    const std::string src = "-f lavfi -i testsrc=size=320x240:rate=25:duration=2";
    v_.mp4 = path("clip.mp4");
    run_ffmpeg(src + " -c:v libx264 -pix_fmt yuv420p -movflags +faststart", v_.mp4);
    v_.mkv = path("clip.mkv");
    run_ffmpeg(src + " -c:v libx264 -pix_fmt yuv420p", v_.mkv);
    v_.avi = path("clip.avi");
    run_ffmpeg(src + " -c:v mpeg4", v_.avi);
    v_.late_frames = path("late_frames.mkv");
    run_ffmpeg(src + " -f lavfi -i sine=duration=4 -c:v libx264 -pix_fmt yuv420p -c:a pcm_s16le", v_.late_frames);
    v_.raw_stream = path("raw_stream.h264");
    run_ffmpeg(src + " -c:v libx264 -pix_fmt yuv420p -f h264", v_.raw_stream);

    // With faststart the header (moov) comes first; keep it and the media box's own header.
    const std::string whole = read_bytes(v_.mp4);
    const auto mdat = whole.find("mdat");
    if (mdat == std::string::npos) throw std::runtime_error("no mdat box in " + v_.mp4);
    v_.no_frames = path("no_frames.mp4");
    write_bytes(v_.no_frames, whole.substr(0, mdat + 4));

    v_.not_video = path("not_video.mp4");
    write_bytes(v_.not_video, "this is not a video\n");
  }
  ~VideoDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const TestVideos& videos() const { return v_; }

 private:
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
  TestVideos v_;
};

}  // namespace detail

// Made at the first call, shared by every test of the run.
inline const TestVideos& test_videos() {
  static const detail::VideoDir dir;
  return dir.videos();
}

}  // namespace kestrava::testing
