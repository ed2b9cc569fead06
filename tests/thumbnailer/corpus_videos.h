// A corpus of small videos in the containers and codecs a library holds, each made once per
// test run with ffmpeg in a temporary directory removed at exit: B-frames and B-pyramids,
// open and closed groups of pictures, several codecs and containers, interlacing, a varying
// frame rate, odd sizes, a rotation, a stream whose later frames fail, a raw stream with a
// negative frame count. Each is a few seconds of a small picture, so the comparisons stay fast.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrava::testing {

struct CorpusVideo {
  std::string name;
  std::string path;
};

namespace detail {

class CorpusDir {
 public:
  CorpusDir() {
    setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", 0);
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("kestrava-corpus-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    // testsrc2 moves every frame, so that a frame off by one gives other pixels.
    const std::string src = "-f lavfi -i testsrc2=size=160x120:rate=25:duration=3 ";
    const std::string yuv = " -pix_fmt yuv420p";
    make("h264_bpyramid_closed.mp4", src + "-c:v libx264 -bf 3 -b-pyramid normal -g 20 -keyint_min 20 -sc_threshold 0" + yuv);
    make("h264_open_gop.mkv", src + "-c:v libx264 -bf 3 -x264-params open-gop=1:keyint=20:min-keyint=20:scenecut=0" + yuv);
    // Long groups of pictures: long run-ups, where non-reference frames are skipped.
    const std::string longer = "-f lavfi -i testsrc2=size=160x120:rate=25:duration=8 ";
    make("h264_long_gop.mp4", longer + "-c:v libx264 -bf 3 -b-pyramid normal -g 100 -keyint_min 100 -sc_threshold 0" + yuv);
    make("h264_long_gop_nopyramid.mkv", longer + "-c:v libx264 -bf 2 -b-pyramid none -g 90 -keyint_min 90" + yuv);
    make("h264_long_open_gop.mkv", longer + "-c:v libx264 -bf 3 -x264-params open-gop=1:keyint=100:min-keyint=100:scenecut=0" + yuv);
    make("h264_faststart.mp4", src + "-c:v libx264 -bf 2 -g 12 -movflags +faststart" + yuv);
    make("hevc.mp4", src + "-c:v libx265 -x265-params keyint=20:min-keyint=20:bframes=4:log-level=none" + yuv);
    make("mpeg4_part2.avi", src + "-c:v mpeg4 -bf 2 -g 15");
    make("vp9.mkv", src + "-c:v libvpx-vp9 -g 20 -deadline realtime -cpu-used 8 -b:v 200k");
    make("wmv2.wmv", src + "-c:v wmv2 -g 15");
    make("mpeg2_interlaced.mpg", src + "-c:v mpeg2video -flags +ilme+ildct -top 1 -bf 2 -g 12" + yuv);
    make("mpeg2_interlaced.ts", src + "-c:v mpeg2video -flags +ilme+ildct -top 1 -bf 2 -g 12" + yuv);
    make("variable_rate.mkv", src + "-vf setpts='N/25/TB+if(gte(N\\,30)\\,0.5/TB\\,0)+if(gte(N\\,50)\\,N*0.01/TB\\,0)' "
                                    "-fps_mode vfr -c:v libx264 -bf 2 -g 16" + yuv);
    make("variable_rate.mp4", src + "-vf setpts='N/25/TB+if(gte(N\\,30)\\,0.5/TB\\,0)' -fps_mode vfr -c:v libx264 -g 16" + yuv);
    make("one_by_one.mkv", "-f lavfi -i testsrc2=size=16x16:rate=25:duration=2 -vf scale=1:1 -c:v ffv1");
    make("wide_4097.mkv", "-f lavfi -i testsrc2=size=4097x40:rate=25:duration=1 -c:v libx264 -pix_fmt yuv444p -g 10");
    make("odd_size.mp4", "-f lavfi -i testsrc2=size=161x97:rate=25:duration=2 -c:v libx264 -pix_fmt yuv444p -bf 2 -g 10");
    make("rotated_90.mp4", src + "-c:v libx264 -bf 2 -g 20 -metadata:s:v:0 rotate=90" + yuv);
    make("rotated_180.mov", src + "-c:v libx264 -g 20 -metadata:s:v:0 rotate=180" + yuv);
    make("audio_longer.mkv", src + "-f lavfi -i sine=duration=6 -c:v libx264 -g 20 -c:a pcm_s16le" + yuv);
    make("raw_stream.h264", src + "-c:v libx264 -bf 2 -g 20 -f h264" + yuv);
    // A file cut at 60 %: its index names frames whose bytes are missing.
    const std::string whole = path("h264_faststart.mp4");
    const auto size = std::filesystem::file_size(whole);
    std::filesystem::copy_file(whole, path("truncated.mp4"));
    std::filesystem::resize_file(path("truncated.mp4"), size * 6 / 10);
    videos_.push_back({"truncated.mp4", path("truncated.mp4")});
  }
  ~CorpusDir() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::vector<CorpusVideo>& videos() const { return videos_; }

 private:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void make(const std::string& name, const std::string& args) {
    const std::string cmd = "ffmpeg -nostdin -v error -y " + args + " '" + path(name) + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + cmd);
    videos_.push_back({name, path(name)});
  }
  std::filesystem::path dir_;
  std::vector<CorpusVideo> videos_;
};

}  // namespace detail

inline const std::vector<CorpusVideo>& corpus_videos() {
  static const detail::CorpusDir dir;
  return dir.videos();
}

}  // namespace kestrava::testing
