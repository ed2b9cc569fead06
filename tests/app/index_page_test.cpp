// GET "/": the page comes from the frontend directory of the context it is served for, and a
// missing page is a failure (the host answers it 500).
#include "app/index_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <variant>

#include "support/test_env.h"

namespace kestrava {
namespace {

TEST(IndexPage, EachContextServesThePageOfItsOwnFrontendDirectory) {
  testing::TempWorkdir first;
  EXPECT_THROW(serve_index(first.ctx()), std::runtime_error) << "no frontend directory yet";
  testing::write_file(std::filesystem::path(first.places.frontend_dir) / "index.html", "<p>first</p>");
  testing::TempWorkdir second;
  testing::write_file(std::filesystem::path(second.places.frontend_dir) / "index.html", "<p>second</p>");

  for (testing::TempWorkdir* wd : {&first, &second}) {
    const Reply reply = serve_index(wd->ctx());
    ASSERT_TRUE(std::holds_alternative<FileReply>(reply));
    const FileReply& file = std::get<FileReply>(reply);
    EXPECT_EQ(file.path, (std::filesystem::path(wd->places.frontend_dir) / "index.html").string());
    EXPECT_EQ(file.content_type, "") << "taken from the file name";
  }
  std::filesystem::remove(std::filesystem::path(second.places.frontend_dir) / "index.html");
  EXPECT_THROW(serve_index(second.ctx()), std::runtime_error);
  EXPECT_NO_THROW(serve_index(first.ctx()));
}

}  // namespace
}  // namespace kestrava
