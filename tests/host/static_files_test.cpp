// The static mounts' path check and content types.
#include "host/static_files.h"

#include <gtest/gtest.h>

#include "common/path_text.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

namespace fs = std::filesystem;

// Builds a small tree on disk, with links and neighbours outside the root, and asks
// resolve_static_file for names in it. A name is served only if it is written plainly and, once
// links are followed, leads to a regular file inside the root; the answer is then that file's
// canonical path, otherwise nothing. The second test maps file names to content types and needs no
// files.
TEST(StaticFiles, ServesOnlyRegularFilesInsideTheRoot) {
  testing::TempWorkdir w;
  const fs::path root = w.path() / "frontend";
  testing::write_file(root / "index.html", "<p>");
  testing::write_file(root / "static" / "app.js", "x");
  testing::write_file(root / "a b.css", "x");
  testing::write_file(w.path() / "secret.txt", "secret");
  // A sibling whose name begins with the root's own: comparing the two paths as plain text
  // prefixes would take its files for files inside.
  testing::write_file(w.path() / "frontend-other" / "x.js", "x");
  // The links live inside the root, so only following them shows that they lead out; the name
  // alone looks harmless.
  fs::create_symlink(w.path() / "secret.txt", root / "out.txt");
  fs::create_directory_symlink(w.path(), root / "outdir");
  fs::create_symlink(root / "index.html", root / "alias.html");
  fs::create_symlink(root / "missing", root / "dangling.js");

  struct Case {
    const char* relative;
    const char* served;  // relative to root; nullptr: refused
  } cases[] = {
      {"index.html", "index.html"},
      {"static/app.js", "static/app.js"},
      {"a b.css", "a b.css"},
      {"alias.html", "index.html"},  // a link that stays inside is followed
      {"", nullptr},
      {"static", nullptr},            // a directory
      {"static/", nullptr},
      {"nope.js", nullptr},
      {"dangling.js", nullptr},
      {"..", nullptr},
      {"../secret.txt", nullptr},
      {"static/../index.html", nullptr},  // ".." is refused even where it would stay inside
      {"./index.html", nullptr},
      {"/etc/passwd", nullptr},
      {"static//app.js", nullptr},
      {"static\\app.js", nullptr},
      {"..\\secret.txt", nullptr},
      {"C:/Windows/win.ini", nullptr},
      {"out.txt", nullptr},            // a link leading outside
      {"outdir/secret.txt", nullptr},  // a directory link leading outside
      {"../frontend-other/x.js", nullptr},
  };
  for (const auto& c : cases) {
    auto got = resolve_static_file(utf8_from_path(root), c.relative);
    if (c.served) {
      // ASSERT, because the next line dereferences the optional.
      ASSERT_TRUE(got.has_value()) << c.relative;
      // The expected path is made canonical too, since the result has its links resolved:
      // alias.html must come back as index.html, and the temporary directory may itself lie behind
      // a link.
      EXPECT_EQ(*got, fs::canonical(root / c.served)) << c.relative;
    } else {
      EXPECT_FALSE(got.has_value()) << c.relative << " -> " << got.value_or("");
    }
  }
  // The length is given because a plain literal would end at the zero byte and become the valid
  // "index.html"; 10 characters, the zero and ".png" make 15.
  EXPECT_FALSE(resolve_static_file(utf8_from_path(root), std::string_view("index.html\0.png", 15)).has_value());
  // A root that doesn't exist gives an empty result, not an exception.
  EXPECT_FALSE(resolve_static_file(utf8_from_path(w.path() / "no-such-dir"), "index.html").has_value());
}

TEST(StaticFiles, ContentTypeByExtension) {
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"app.js", "text/javascript; charset=utf-8"},
      {"grid.mjs", "text/javascript; charset=utf-8"},
      {"style.CSS", "text/css; charset=utf-8"},
      {"data.json", "application/json"},
      {"12_3.jpg", "image/jpeg"},
      {"logo.PNG", "image/png"},
      {"icon.svg", "image/svg+xml"},
      {"favicon.ico", "image/x-icon"},
      {"font.woff2", "font/woff2"},
      {"temp_playlist.m3u8", "application/vnd.apple.mpegurl"},
      {"export.csv", "text/csv; charset=utf-8"},
      {"README", "application/octet-stream"},
      {"dir.d/file", "application/octet-stream"},
      {"archive.xyz", "application/octet-stream"},
  };
  // The extension counts in any case, so style.CSS is CSS. It is taken from the last path
  // component only: the dot in "dir.d/file" belongs to the directory, so that name has no
  // extension and gets the general binary type, as an unknown one does.
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace kestrava
