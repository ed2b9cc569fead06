// The POSIX desktop against fake xdg-open, zenity and kdialog programs put on PATH.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/desktop.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using Outcome = FolderChoice::Outcome;

// Sets an environment variable for the life of the scope (unset when `value` is null).
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A working directory whose bin/ is the whole PATH; fakes record their arguments one per line.
class FakeDesktopPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(wd_.file("bin"));
    path_.emplace("PATH", wd_.file("bin").c_str());
  }

  void fake(const std::string& name, const std::string& script_body) {
    std::string file = wd_.file("bin/" + name);
    testing::write_file(file, "#!/bin/sh\n" + script_body + "\n");
    ::chmod(file.c_str(), 0755);
  }
  // A fake that records its arguments in {name}.args, then runs `then`.
  void recording_fake(const std::string& name, const std::string& then = "") {
    fake(name, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + wd_.file(name + ".args") + "'\n" + then);
  }
  std::string args_of(const std::string& name) { return testing::read_file(wd_.file(name + ".args")); }

  testing::TempWorkdir wd_;
  std::optional<EnvVar> path_;
};

TEST_F(FakeDesktopPrograms, OpenPathPassesThePathAsOneArgumentAndIgnoresTheExitStatus) {
  recording_fake("xdg-open", "exit 4");
  std::string tricky = "/v/My Videos/$(touch pwned) 'a'; b.mp4";
  EXPECT_EQ(system_desktop().open_path(tricky), std::nullopt);
  EXPECT_EQ(args_of("xdg-open"), tricky + "\n");
  EXPECT_FALSE(std::filesystem::exists(wd_.file("pwned")));
}

TEST_F(FakeDesktopPrograms, OpenPathWithoutAnOpenerIsAnError) {
  OsError e = system_desktop().open_path("/v/a.mp4");
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->find("xdg-open"), std::string::npos) << *e;
}

TEST_F(FakeDesktopPrograms, RevealOpensTheFolderPart) {
  recording_fake("xdg-open");
  const struct {
    const char* file;
    const char* folder;
  } cases[] = {{"/v/My Videos/a.mp4", "/v/My Videos"}, {"/a.mp4", "/"}, {"a.mp4", "."}};
  for (const auto& c : cases) {
    EXPECT_EQ(system_desktop().reveal(c.file), std::nullopt);
    EXPECT_EQ(args_of("xdg-open"), std::string(c.folder) + "\n") << c.file;
  }
}

TEST_F(FakeDesktopPrograms, OpenUrlDoesNotWait) {
  // The fake waits (5 s at most) for a file that only appears after open_url has returned,
  // and marks "done" only when it saw it.
  std::string go = wd_.file("go");
  recording_fake("xdg-open", "n=0; while [ ! -e '" + go + "' ] && [ $n -lt 250 ]; do /bin/sleep 0.02; n=$((n+1)); done\n"
                            "[ -e '" + go + "' ] && : > '" + wd_.file("done") + "'");
  system_desktop().open_url("http://127.0.0.1:8000");
  testing::write_file(go, "");
  for (int i = 0; i < 500 && !std::filesystem::exists(wd_.file("done")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(std::filesystem::exists(wd_.file("done")));
  EXPECT_EQ(args_of("xdg-open"), "http://127.0.0.1:8000\n");
}

// What a child sees of ours: a fake that lists its descriptors. `ls` lists its own handle on
// the directory too, as the lowest free number: with nothing inherited that is 3.
constexpr const char* kNoDescriptorOfOurs = "0\n1\n2\n3\n";

TEST_F(FakeDesktopPrograms, EveryChildHoldsNoDescriptorOfOursAboveStandardError) {
  // Descriptors without close-on-exec, as the HTTP library's sockets are.
  const int file = ::open(wd_.file("held").c_str(), O_WRONLY | O_CREAT, 0644);
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(file, 0);
  ASSERT_GE(socket, 0);
  const std::string list = "/bin/ls /proc/self/fd > '" + wd_.file("fds") + "'";
  const struct {
    const char* program;
    std::function<void()> start;
  } children[] = {
      {"xdg-open", [] { system_desktop().open_path("/v/a.mp4"); }},
      {"xdg-open", [] { system_desktop().open_url("http://127.0.0.1:8000"); }},
      {"zenity", [] { system_desktop().choose_folder("t"); }},
  };
  EnvVar display("DISPLAY", ":0");
  for (const auto& c : children) {
    std::filesystem::remove(wd_.file("fds"));
    fake(c.program, list + "\necho /v");
    c.start();
    for (int i = 0; i < 250 && testing::read_file(wd_.file("fds")).size() < 8; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(testing::read_file(wd_.file("fds")), kNoDescriptorOfOurs) << c.program;
    std::filesystem::remove(wd_.file(std::string("bin/") + c.program));
  }
  ::close(file);
  ::close(socket);
}

struct ChooserCase {
  const char* name;
  const char* display;            // DISPLAY, or null
  const char* zenity;             // fake zenity's script, or null for none
  const char* kdialog;            // fake kdialog's script, or null for none
  Outcome outcome;
  const char* folder;
};

TEST_F(FakeDesktopPrograms, ChooseFolderOutcomes) {
  const ChooserCase cases[] = {
      {"chosen", ":0", "printf '/home/u/My Videos/./Anime/\\n'", nullptr, Outcome::chosen, "/home/u/My Videos/Anime"},
      {"cancelled", ":0", "exit 1", nullptr, Outcome::cancelled, ""},
      {"no display seen by zenity", ":0", "echo 'Gtk-WARNING: cannot open display: :0' >&2; exit 1", nullptr,
       Outcome::failed, ""},
      {"no display at all", nullptr, "printf '/x\\n'", nullptr, Outcome::failed, ""},
      {"zenity crashed", ":0", "exit 255", nullptr, Outcome::failed, ""},
      {"kdialog fallback", ":0", nullptr, "printf '/home/u/Clips\\n'", Outcome::chosen, "/home/u/Clips"},
      {"kdialog cancelled", ":0", nullptr, "exit 1", Outcome::cancelled, ""},
      {"no dialog program", ":0", nullptr, nullptr, Outcome::failed, ""},
  };
  for (const ChooserCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(wd_.file("bin/zenity"));
    std::filesystem::remove(wd_.file("bin/kdialog"));
    if (c.zenity) recording_fake("zenity", c.zenity);
    if (c.kdialog) recording_fake("kdialog", c.kdialog);
    EnvVar display("DISPLAY", c.display);
    EnvVar wayland("WAYLAND_DISPLAY", nullptr);
    FolderChoice got = system_desktop().choose_folder("管理対象の動画フォルダを選択してください");
    EXPECT_EQ(got.outcome, c.outcome);
    EXPECT_EQ(got.folder, c.folder);
    EXPECT_EQ(got.error.empty(), c.outcome != Outcome::failed) << got.error;
  }
}

TEST_F(FakeDesktopPrograms, ChooseFolderArguments) {
  EnvVar display("DISPLAY", nullptr);
  EnvVar wayland("WAYLAND_DISPLAY", "wayland-0");  // either display will do
  recording_fake("zenity", "exit 1");
  recording_fake("kdialog", "exit 1");
  EXPECT_EQ(system_desktop().choose_folder("管理対象の動画フォルダを選択してください").outcome, Outcome::cancelled);
  EXPECT_EQ(args_of("zenity"), "--file-selection\n--directory\n--title=管理対象の動画フォルダを選択してください\n");
  std::filesystem::remove(wd_.file("bin/zenity"));
  system_desktop().choose_folder("t");
  EXPECT_EQ(args_of("kdialog"), "--getexistingdirectory\n.\n--title\nt\n");
}

}  // namespace
}  // namespace kestrava
