// The path boundary on this system: UTF-8 text to a path and back, unchanged, for the names
// a library holds; and a path made there names the file the text names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/fs_check.h"
#include "common/path_text.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

TEST(PathText, TextSurvivesTheRoundTrip) {
  const std::string names[] = {
      "夏の旅行.mp4",
      "/videos/動画ライブラリ/花火 大会/夜空の花火.mkv",
      "relative/ｶﾀｶﾅ/😀 emoji.avi",
      "C:\\Videos\\アニメ",  // on this system one name with backslashes in it
      "no-utf8-\xff\xfe.mp4",  // a POSIX name need not be UTF-8: its bytes stay as they are
      "",
  };
  for (const std::string& name : names) EXPECT_EQ(utf8_from_path(path_from_utf8(name)), name) << name;
}

TEST(PathText, APathMadeFromTextNamesThatFile) {
  testing::TempWorkdir dir;
  const std::string folder = dir.file("動画ライブラリ");
  const std::string file = folder + "/夏の旅行.mp4";
  std::filesystem::create_directories(path_from_utf8(folder));
  std::ofstream(path_from_utf8(file)) << "x";
  EXPECT_TRUE(path_exists(file));
  // The entry read back from the folder is the same text.
  const auto entry = *std::filesystem::directory_iterator(path_from_utf8(folder));
  EXPECT_EQ(utf8_from_path(entry.path()), file);
  EXPECT_EQ(utf8_from_path(entry.path().filename()), "夏の旅行.mp4");
  EXPECT_EQ(utf8_from_path(path_from_utf8(folder) / path_from_utf8("夏の旅行.mp4")), file);
}

}  // namespace
}  // namespace kestrava
