// Path rules: Windows' rules as pure functions, and the native POSIX ones.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_env.h"

namespace kestrava {
namespace {

// Runs tables of inputs and wanted texts through the winpath functions, which work on text alone
// and so can be tested on POSIX, then checks the native functions with POSIX paths. Each row is a
// call of its own with no shared state, and a failing row prints its input while the loop goes on.
// The Windows relpath takes its working directory as an argument, whereas the native one uses the
// process's own, so the last test sets up a temporary directory first.
struct Case {
  const char* in;
  const char* want;
};

// Separators are unified first to last, dots dropped and ".." resolved as text: in
// C:\Videos\.\Anime\..\Drama the ".." takes Anime away and leaves C:\Videos\Drama. A bare C: gets
// no backslash, because on Windows it means the current directory of that drive, not its root.
TEST(WinPath, Normalize) {
  const Case cases[] = {
      {"C:/Videos/Anime/", "C:\\Videos\\Anime"},
      {"C:/", "C:\\"},
      {"C:\\", "C:\\"},
      {"C:", "C:"},
      {"C:\\\\Videos//Anime", "C:\\Videos\\Anime"},
      {"C:\\Videos\\.\\Anime\\..\\Drama", "C:\\Videos\\Drama"},
      {"C:\\..\\Videos", "C:\\Videos"},     // nothing above a root
      {"..\\a\\..\\..\\b", "..\\..\\b"},     // a relative path keeps leading ".."
      {"\\\\server\\share\\x\\", "\\\\server\\share\\x"},
      {"//server/share//x", "\\\\server\\share\\x"},
      {"\\\\server\\share\\..\\x", "\\\\server\\share\\x"},  // the share is the root
      {"a/./b/", "a\\b"},
      {"", "."},
      {"C:\\Videos\\アニメ\\", "C:\\Videos\\アニメ"},
  };
  for (const Case& c : cases) EXPECT_EQ(winpath::normalize(c.in), c.want) << c.in;
}

// A separator goes in unless the left part is empty, ends in one already or is a bare drive. An
// empty right part still adds it, so the result then ends in a backslash.
TEST(WinPath, Join) {
  const struct {
    const char* left;
    const char* right;
    const char* want;
  } cases[] = {
      {"C:\\Videos", "a.mp4", "C:\\Videos\\a.mp4"},
      {"C:\\Videos\\", "a.mp4", "C:\\Videos\\a.mp4"},
      {"C:/Videos/", "a.mp4", "C:/Videos/a.mp4"},  // not normalised
      {"C:", "a.mp4", "C:a.mp4"},                   // a bare drive takes no separator
      {"C:\\Videos", "D:\\x", "D:\\x"},             // an absolute right part replaces the left
      {"C:\\Videos", "\\x", "C:\\x"},                // a rooted one keeps the left's drive
      {"\\\\srv\\share", "a.mp4", "\\\\srv\\share\\a.mp4"},
      {"thumbnails", "42_1.jpg", "thumbnails\\42_1.jpg"},
      {"", "a", "a"},
      {"C:\\Videos", "", "C:\\Videos\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(winpath::join(c.left, c.right), c.want) << c.left << " + " << c.right;
}

// A root keeps its trailing separator, since C: without it would mean another place. A bare file
// name gives empty text, not a dot.
TEST(WinPath, Dirname) {
  const Case cases[] = {
      {"C:\\Videos\\A\\x.mp4", "C:\\Videos\\A"},
      {"C:\\x.mp4", "C:\\"},
      {"C:/Videos/x.mp4", "C:/Videos"},
      {"C:\\Videos\\\\x.mp4", "C:\\Videos"},
      {"x.mp4", ""},
      {"\\\\srv\\share\\x.mp4", "\\\\srv\\share\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(winpath::dirname(c.in), c.want) << c.in;
}

// Whole components are compared, not characters: C:\Videos\A and C:\Vid share just the root, so
// one ".." climbs out of Vid. A name such as ..x is an ordinary component.
TEST(WinPath, Relpath) {
  const struct {
    const char* path;
    const char* start;
    std::optional<std::string> want;
  } cases[] = {
      {"C:\\Videos\\A\\B", "C:\\Videos", "A\\B"},
      {"C:\\Videos", "C:\\Videos", "."},
      {"C:\\Videos\\A", "C:/Videos/", "A"},             // "/" and a trailing separator
      {"C:\\videos\\A", "C:\\VIDEOS", "A"},             // letter case ignored
      {"C:\\Videos\\Ä\\b", "C:\\Videos\\ä", "b"},       // beyond ASCII too
      {"C:\\Videos\\A", "C:\\Vid", "..\\Videos\\A"},
      {"C:\\Videos\\..x\\A", "C:\\Videos", "..x\\A"},
      {"sub\\A", "", "sub\\A"},                          // relative ones against the cwd
      {"C:\\Work\\sub", "C:\\Other", "..\\Work\\sub"},
      {"D:\\Videos\\A", "C:\\Videos", std::nullopt},    // different drives
      {"\\\\srv\\one\\A", "\\\\srv\\two", std::nullopt}, // different shares
      {"", "C:\\Videos", std::nullopt},
  };
  // C:\Work stands in for the working directory: sub\A becomes C:\Work\sub\A, the empty start
  // becomes C:\Work, and sub\A is what remains.
  for (const auto& c : cases)
    EXPECT_EQ(winpath::relpath(c.path, c.start, "C:\\Work"), c.want) << c.path << " from " << c.start;
}

TEST(NativePath, PosixRules) {
  EXPECT_EQ(native::normalize("/home/u/Videos/"), "/home/u/Videos");
  EXPECT_EQ(native::normalize("/home//u/./a/../Videos"), "/home/u/Videos");
  EXPECT_EQ(native::normalize("/"), "/");
  EXPECT_EQ(native::join("/v", "a.mp4"), "/v/a.mp4");
  EXPECT_EQ(native::join("/v/", "a.mp4"), "/v/a.mp4");
  EXPECT_EQ(native::join("/v", "/abs"), "/abs");
  EXPECT_EQ(native::dirname("/v/a/x.mp4"), "/v/a");
  EXPECT_EQ(native::dirname("/x.mp4"), "/");
  EXPECT_EQ(native::dirname("x.mp4"), "");
  EXPECT_STREQ(native::line_end(), "\n");
}

TEST(NativePath, RelpathAgainstWorkingDirectory) {
  testing::TempWorkdir wd;
  std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(native::relpath(here + "/A/B", here), "A/B");
  EXPECT_EQ(native::relpath("A/B", ""), "A/B");
  EXPECT_EQ(native::relpath(here + "/A", here + "/A"), ".");
  // The path has the text of here as a prefix but lies in a sibling directory. With here as /t/w,
  // the path is /t/ws/A and the answer ../ws/A; a plain prefix test would give s/A.
  EXPECT_EQ(native::relpath(here + "s/A", here), "../" + std::filesystem::path(here).filename().string() + "s/A");
  // An empty path throws here, while the Windows function reports it by returning no value.
  EXPECT_THROW(native::relpath("", here), std::runtime_error);
}

}  // namespace
}  // namespace kestrava
