// The content fingerprint: both ends and the size count, the middle of a long file does not,
// and nothing but a regular file is opened.
#include "maintenance/content_fingerprint.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/test_env.h"

namespace kestrava {
namespace {

using testing::TempWorkdir;
using testing::write_file;

TEST(ContentFingerprint, TellsFilesApartByTheirEndsAndSize) {
  TempWorkdir dir;
  const std::string long_text(3 * kFingerprintSpan, 'a');
  struct Case {
    const char* what;
    std::string content;
    bool same;  // as long_text
  };
  std::string first = long_text, last = long_text, middle = long_text;
  first[0] = 'b';
  last.back() = 'b';
  middle[long_text.size() / 2] = 'b';  // outside both spans: not read
  const Case cases[] = {
      {"a copy", long_text, true},
      {"the first byte changed", first, false},
      {"the last byte changed", last, false},
      {"one byte longer", long_text + "a", false},
      {"the middle changed", middle, true},
  };
  write_file(dir.file("base"), long_text);
  const std::optional<std::string> base = content_fingerprint(dir.file("base"));
  ASSERT_TRUE(base);
  EXPECT_TRUE(base->starts_with(std::to_string(long_text.size()) + ":")) << *base;
  for (const Case& c : cases) {
    write_file(dir.file("other"), c.content);
    EXPECT_EQ(content_fingerprint(dir.file("other")) == base, c.same) << c.what;
  }
  // A short file is read once, whole: two that differ anywhere differ.
  write_file(dir.file("s1"), "abcdef");
  write_file(dir.file("s2"), "abXdef");
  EXPECT_NE(content_fingerprint(dir.file("s1")), content_fingerprint(dir.file("s2")));
  write_file(dir.file("empty"), "");
  EXPECT_TRUE(content_fingerprint(dir.file("empty")));
}

TEST(ContentFingerprint, NoneForWhatIsNoReadableRegularFile) {
  TempWorkdir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo.mp4").c_str(), 0600), 0);  // opening it would wait for a writer
  std::filesystem::create_directories(dir.file("folder.mp4"));
  EXPECT_EQ(content_fingerprint(dir.file("fifo.mp4")), std::nullopt);
  EXPECT_EQ(content_fingerprint(dir.file("folder.mp4")), std::nullopt);
  EXPECT_EQ(content_fingerprint(dir.file("gone.mp4")), std::nullopt);
}

}  // namespace
}  // namespace kestrava
