// One program per catalogue, through the real program: a second start in the same folder hands
// over to the first, a killed program leaves nothing that stops the next start, and the port
// of the last run is taken again when it is free. Also where the catalogue lives: the line
// after the address and the routes of the settings dialog.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/instance_claim.h"
#include "platform/instance_lock.h"
#include "support/fixed_reply_server.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The form in which the program names a path of this machine: under Wine the Unix root is
// drive Z:.
std::string program_path(const fs::path& p) {
  std::string text = p.string();
  if (!testing_windows_build()) return text;
  for (char& c : text)
    if (c == '/') c = '\\';
  return "Z:" + text;
}

std::vector<std::string> output_lines(const ServerUnderTest& s) {
  std::vector<std::string> lines;
  std::istringstream in(s.output());
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

ServerOptions in_folder_of(const ServerUnderTest& first) {
  ServerOptions options;
  options.work_dir = first.workdir();
  return options;
}

bool exited_zero(std::optional<int> status) { return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0; }

// Whether a socket of the test's own could listen on 127.0.0.1:`port` now.
bool port_free(int port);

// Kills the program and waits until its port is free again: under Wine the Wine server holds a
// program's sockets and file locks and lets them go a moment after the process has died.
void kill_hard(ServerUnderTest& s) {
  const int port = s.port();
  ::kill(-s.pid(), SIGKILL);
  ::kill(s.pid(), SIGKILL);
  ASSERT_TRUE(s.wait_for_exit(20s).has_value());
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!port_free(port) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(port_free(port)) << "port " << port << " stayed busy after the kill";
}

// A listening socket of the test's own on 127.0.0.1:`port` (0: any free one), closed at the
// end of the scope.
class PortHolder {
 public:
  explicit PortHolder(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    held_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 4) == 0;
  }
  ~PortHolder() { ::close(fd_); }
  bool held() const { return held_; }
  int port() const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
  }

 private:
  int fd_;
  bool held_ = false;
};

bool port_free(int port) {
  PortHolder probe(port);
  return probe.held();
}

TEST(Instance, ASecondStartInTheSameFolderHandsOverToTheFirstAndNeverOpensTheCatalogue) {
  ServerUnderTest first;
  const std::string catalogue_line = "カタログ: " + program_path(first.workdir() / "app.db");
  // The start is over once the address has come; the line after it may still be on its way.
  ASSERT_TRUE(first.wait_for_output(catalogue_line, 20s)) << first.output();
  EXPECT_EQ(output_lines(first), (std::vector<std::string>{first.url(), catalogue_line}));
  // The first keeps its open catalogue; the file's name is gone, so that a second start that
  // opened the catalogue would make a new one.
  fs::remove(first.workdir() / "app.db");

  ServerUnderTest second(ServerUnderTest::later, in_folder_of(first));
  const auto started = std::chrono::steady_clock::now();
  second.start();
  const std::optional<int> status = second.wait_for_exit(20s);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("a second start handed over in %.2f s\n", seconds);
  EXPECT_TRUE(exited_zero(status)) << second.errors();
  EXPECT_EQ(output_lines(second), (std::vector<std::string>{first.url(), catalogue_line})) << second.errors();
  EXPECT_FALSE(fs::exists(first.workdir() / "app.db")) << "the second start opened the catalogue";
  if (!testing_windows_build()) {  // the browser is the fake on PATH; Windows asks its shell
    EXPECT_TRUE(second.wait_for_xdg_open_calls(1, 5s));
    EXPECT_EQ(second.xdg_open_calls(), std::vector<std::string>{first.url()});
  }
  // The first serves on, untouched.
  EXPECT_EQ(first.get("/api/heartbeat")->status, 200);
}

// The lock held by this test, as a program that is still starting would hold it: handed over
// once a port answers, refused when none does; a fresh folder shows that the catalogue was
// never opened (it would have been made).
TEST(Instance, AHolderIsWaitedForBrieflyAndTheCatalogueIsNeverOpenedMeanwhile) {
  ServerUnderTest first(ServerUnderTest::later);
  const std::string lock_path = (first.workdir() / kInstanceLockName).string();
  std::optional<InstanceLock> held = InstanceLock::try_take(lock_path);
  ASSERT_TRUE(held);
  ASSERT_TRUE(held->write("\n"));  // no serving port yet

  EXPECT_THROW(first.start(), std::runtime_error);  // no address comes
  const std::optional<int> refused = first.wait_for_exit(20s);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(WIFEXITED(*refused) && WEXITSTATUS(*refused) == 1);
  EXPECT_NE(first.errors().find("別の Kestrava が開いていますが、応答がありません"), std::string::npos) << first.errors();

  // What answers now is a program serving this catalogue (a stand-in of the test's own).
  const nlohmann::json location{{"path", program_path(first.workdir() / "app.db")},
                                {"folder", program_path(first.workdir())}};
  FixedReplyServer answering(location.dump());
  ASSERT_NE(answering.port(), 0);
  ASSERT_TRUE(announce_port(*held, answering.port()));
  ServerUnderTest second(ServerUnderTest::later, in_folder_of(first));
  second.start();
  EXPECT_TRUE(exited_zero(second.wait_for_exit(20s))) << second.errors();
  EXPECT_EQ(second.url(), "http://127.0.0.1:" + std::to_string(answering.port()));
  for (const char* made : {"app.db", "thumbnails", "backups"}) EXPECT_FALSE(fs::exists(first.workdir() / made)) << made;
}

TEST(Instance, AKilledProgramLeavesNothingStale) {
  ServerUnderTest first;
  kill_hard(first);
  // kill -9: the lock went with the process; the next start serves.
  ServerUnderTest again(in_folder_of(first));
  EXPECT_EQ(again.get("/api/heartbeat")->status, 200);
  EXPECT_NE(again.output().find(again.url()), std::string::npos);
}

TEST(Instance, ThePortOfTheLastRunIsTakenAgainUnlessBusy) {
  ServerUnderTest first;
  const int port = first.port();
  kill_hard(first);
  ServerUnderTest again(in_folder_of(first));
  EXPECT_EQ(again.port(), port);
  EXPECT_EQ(again.get("/api/heartbeat")->status, 200);
  kill_hard(again);

  // The port is busy now: any other port, and the one of this run is the next preference.
  PortHolder holder(port);
  ASSERT_TRUE(holder.held());
  ServerUnderTest elsewhere(in_folder_of(first));
  EXPECT_NE(elsewhere.port(), port);
  EXPECT_EQ(elsewhere.get("/api/heartbeat")->status, 200);
}

TEST(Instance, TheCatalogueLocationAndItsFolderForTheSettingsDialog) {
  ServerUnderTest s;
  auto r = s.get("/api/catalogue-location");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(nlohmann::json::parse(r->body),
            (nlohmann::json{{"path", program_path(s.workdir() / "app.db")}, {"folder", program_path(s.workdir())}}));

  auto opened = s.post_json("/api/open-catalogue-folder", "{}");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->body, R"({"status":"success"})");
  if (!testing_windows_build()) {  // Windows asks its own file manager
    // The file manager's open is waited for; the browser of the start may come before or after.
    const std::vector<std::string> calls = s.xdg_open_calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), s.workdir().string()), calls.end()) << calls.size();
  }
}

}  // namespace
}  // namespace kestrava::testing
