// The FFmpeg reader against the oracle (OpenCV's VideoCapture, as the sampler used it) on a
// corpus of codecs and containers: the same frame count and rate, the same decoded pixels at
// every position set, and the same JPEG bytes for the five frame images and the cover.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "corpus_videos.h"
#include "opencv_oracle.h"
#include "support/test_env.h"
#include "thumbnailer/ffmpeg_capture.h"
#include "thumbnailer/frame_sampler.h"
#include "thumbnailer/thumbnail_set.h"

namespace kestrava {
namespace {

using testing::corpus_videos;
using testing::read_file;
using testing::TempWorkdir;
namespace fs = std::filesystem;

constexpr int kRandomSets = 50;

bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.empty() || b.empty()) return a.empty() && b.empty();
  if (a.size() != b.size() || a.type() != b.type()) return false;
  for (int r = 0; r < a.rows; ++r) {
    if (std::memcmp(a.ptr(r), b.ptr(r), a.cols * a.elemSize()) != 0) return false;
  }
  return true;
}

std::string describe(const FramePositions& p) {
  std::string s;
  for (auto v : p) s += std::to_string(v) + " ";
  return s;
}

// The fixed positions and the edges: the start, repeats, descending order, the last frame
// and beyond it; with `random`, 50 seeded random sets too (when the count allows any).
std::vector<FramePositions> position_sets(double frame_count, bool random) {
  std::vector<FramePositions> sets{fixed_positions(frame_count)};
  const auto last = static_cast<std::int64_t>(frame_count) - 1;
  sets.push_back({0, 1, 2, 2, 0});
  sets.push_back({last + 5, last, last / 2, 17, 1});
  if (!random) return sets;
  std::mt19937_64 rng(20261218);
  try {
    for (int i = 0; i < kRandomSets; ++i) sets.push_back(random_positions(frame_count, rng));
  } catch (const std::invalid_argument&) {
  }
  return sets;
}

// Runs `check(index, video)` for every corpus file, a few files at a time: most of the time
// of a small file goes to starting and stopping decoder threads, not to decoding.
template <typename Check>
void for_each_corpus_file(const Check& check) {
  const auto& videos = corpus_videos();
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < videos.size(); i = next++) check(i, videos[i]);
    });
  }
  for (auto& t : workers) t.join();
}

TEST(FfmpegCapture, CountsRatesAndFramesAreOpenCVsOnTheWholeCorpus) {
  for_each_corpus_file([](std::size_t, const testing::CorpusVideo& video) {
    SCOPED_TRACE(video.name);
    const testing::OracleVideo oracle = testing::oracle_probe(video.path);
    FfmpegCapture probe(video.path);
    ASSERT_EQ(probe.is_open(), oracle.opened);
    if (!oracle.opened) return;
    EXPECT_EQ(probe.frame_count(), oracle.frame_count);
    EXPECT_EQ(probe.fps(), oracle.fps);
    int frames_seen = 0;
    for (const FramePositions& positions : position_sets(oracle.frame_count, false)) {
      cv::VideoCapture cap(video.path, cv::CAP_FFMPEG);
      const std::array<cv::Mat, 5> expected = testing::oracle_frames(cap, positions);
      FfmpegCapture ours(video.path);
      const std::array<cv::Mat, 5> got = ours.frames_at(positions);
      for (int n = 0; n < 5; ++n) {
        frames_seen += !expected[n].empty();
        EXPECT_TRUE(same_pixels(got[n], expected[n]))
            << "frame " << n + 1 << " of positions " << describe(positions) << "(expected "
            << (expected[n].empty() ? "none" : std::to_string(expected[n].cols) + "x" + std::to_string(expected[n].rows))
            << ", got " << (got[n].empty() ? "none" : std::to_string(got[n].cols) + "x" + std::to_string(got[n].rows))
            << ")";
      }
    }
    EXPECT_GT(frames_seen, 0);  // a corpus file that gives no frame at all proves nothing
  });
}

TEST(FrameSampler, FrameImagesAndCoverAreTheOraclesBytes) {
  TempWorkdir wd;
  for_each_corpus_file([](std::size_t index, const testing::CorpusVideo& video) {
    SCOPED_TRACE(video.name);
    const testing::OracleVideo oracle = testing::oracle_probe(video.path);
    if (!oracle.opened) return;
    // One workdir for all: each file's sets go under ids of its own.
    const auto theirs = static_cast<std::int64_t>(2 * index + 1), ours = theirs + 1;
    for (const FramePositions& positions : position_sets(oracle.frame_count, true)) {
      for (std::int64_t id : {theirs, ours}) {
        for (int n = 1; n <= 5; ++n) fs::remove(frame_image_path(id, n));
        fs::remove(cover_image_path(id));
      }
      // A failure (a frame too small to scale) must come at the same frame with the same text.
      std::string expected_error, error;
      try {
        testing::oracle_sample(video.path, theirs, 120, positions);
      } catch (const std::exception& e) {
        expected_error = e.what();
      }
      try {
        EXPECT_TRUE(sample_video(video.path, ours, 120, [&](double) { return positions; }, {}).written);
      } catch (const std::exception& e) {
        error = e.what();
      }
      EXPECT_EQ(error, expected_error);
      for (int n = 1; n <= 6; ++n) {
        const std::string expected = n <= 5 ? frame_image_path(theirs, n) : cover_image_path(theirs);
        const std::string got = n <= 5 ? frame_image_path(ours, n) : cover_image_path(ours);
        ASSERT_EQ(fs::exists(got), fs::exists(expected)) << got << " at " << describe(positions);
        if (fs::exists(expected)) {
          EXPECT_TRUE(read_file(got) == read_file(expected)) << got << " at " << describe(positions);
        }
      }
    }
  });
}

}  // namespace
}  // namespace kestrava
