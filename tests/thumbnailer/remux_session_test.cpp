// The remux session in the process (where the sanitizers see its FFmpeg state): what run()
// hands out comes in bounded pieces and is the same MP4 however it is cut, a write that
// throws ends the run at once and leaves a session that frees cleanly, and what cannot be
// remuxed is refused in words.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "thumbnailer/remux.h"
#include "thumbnailer/test_videos.h"

namespace kestrava::testing {
namespace {

std::string whole_remux(const std::string& path, std::size_t piece, std::size_t* largest = nullptr) {
  RemuxOpening opening = open_remux(path, 0);
  if (!opening.session) return {};
  std::string out;
  opening.session->run(
      [&](std::string_view bytes) {
        if (largest) *largest = std::max(*largest, bytes.size());
        out.append(bytes);
      },
      piece);
  return out;
}

TEST(RemuxSession, PiecesAreBoundedAndMakeTheSameMp4HoweverCut) {
  const auto& v = test_videos();
  std::size_t largest = 0;
  const std::string small = whole_remux(v.mkv, 1000, &largest);
  ASSERT_GT(small.size(), 10000u);
  EXPECT_LE(largest, 1000u);
  EXPECT_EQ(small, whole_remux(v.mkv, 64 * 1024));
  EXPECT_EQ(small.substr(4, 4), "ftyp");
}

TEST(RemuxSession, AWriteThatThrowsEndsTheRunAndTheSessionFrees) {
  RemuxOpening opening = open_remux(test_videos().mkv, 0);
  ASSERT_TRUE(opening.session);
  int writes = 0;
  EXPECT_THROW(opening.session->run(
                   [&](std::string_view) {
                     ++writes;
                     throw std::runtime_error("the client went away");
                   },
                   512),
               std::runtime_error);
  EXPECT_EQ(writes, 1);
  opening.session.reset();  // what it held is freed here (the sanitizers' build tells a leak)
}

TEST(RemuxSession, WhatCannotBeRemuxedIsRefusedInWords) {
  const auto& v = test_videos();
  struct Case {
    std::string path;
    bool unsupported;
  };
  const std::vector<Case> cases = {
      {v.avi, true},         // MPEG-4 part 2: no browser decodes it
      {v.not_video, false},  // does not open as a video
      {v.no_frames, false},  // opens, but no keyframe can be read
      {v.mkv + ".gone", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const RemuxOpening opening = open_remux(c.path, 0);
    EXPECT_FALSE(opening.session);
    EXPECT_EQ(opening.refusal.unsupported, c.unsupported);
    EXPECT_FALSE(opening.refusal.message.empty());
  }
}

}  // namespace
}  // namespace kestrava::testing
