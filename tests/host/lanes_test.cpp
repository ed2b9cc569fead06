// Where requests wait: routes marked ungated and the static mounts answer while an
// exclusive route holds the gate and while every worker is blocked; gated routes wait for
// the exclusive one to end. The host serving in this process, with routes of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "host/http_host.h"
#include "host/route.h"

namespace kestrava {
namespace {

using namespace std::chrono_literals;

class ServingHost {
 public:
  ServingHost(std::vector<RouteRow> routes, const std::string& static_dir,
              std::function<void(const std::string&)> file_read_hook = {}) {
    host_.set_routes(std::move(routes));
    host_.set_file_read_hook(std::move(file_read_hook));
    host_.mount("/static", static_dir);
    std::promise<void> listening;
    host_.set_startup_hook([&] { listening.set_value(); });
    thread_ = std::thread([this] { host_.run("127.0.0.1", 0); });
    listening.get_future().wait();
  }
  ~ServingHost() {
    host_.stop();
    thread_.join();
  }
  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", host_.port());
    c->set_read_timeout(10, 0);
    return c;
  }

 private:
  HttpHost host_;
  std::thread thread_;
};

// A handler that blocks until the test lets it go.
struct Latch {
  std::promise<void> opened;
  std::shared_future<void> open = opened.get_future().share();
  std::atomic<int> waiting{0};
  Json wait() {
    ++waiting;
    open.wait();
    return success_reply();
  }
};

struct LanesTest : ::testing::Test {
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("kestrava-lanes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "page.js") << "page();";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::vector<RouteRow> routes() {
    return {
        {"POST", "/import", exclusive(route([this] { return import_latch.wait(); }))},
        {"GET", "/block", route([this] { return block_latch.wait(); })},
        {"GET", "/list", route([] { return Json::array({}); })},
        {"GET", "/beat", ungated(route([] { return Json::object({{"status", "ok"}}); }))},
    };
  }
  static bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
  }
  std::filesystem::path dir;
  Latch import_latch, block_latch;
};

TEST_F(LanesTest, UngatedRoutesAndStaticFilesDoNotWaitForAnExclusiveRoute) {
  ServingHost host(routes(), dir.string());
  auto import = std::async(std::launch::async, [&] { return host.client()->Post("/import", "", "text/plain")->status; });
  ASSERT_TRUE(eventually([&] { return import_latch.waiting == 1; }));
  auto list = std::async(std::launch::async, [&] { return host.client()->Get("/list")->body; });

  auto beat = host.client()->Get("/beat");
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->body, R"({"status":"ok"})");
  auto page = host.client()->Get("/static/page.js");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "page();");
  // The gate is shut until the import ends: the listing cannot have been answered.
  EXPECT_EQ(list.wait_for(0s), std::future_status::timeout) << "a gated route ran beside the exclusive one";

  import_latch.opened.set_value();
  EXPECT_EQ(import.get(), 200);
  EXPECT_EQ(list.get(), "[]");
}

TEST_F(LanesTest, BlockedWorkersLeaveUngatedRoutesAnswering) {
  ServingHost host(routes(), dir.string());
  // More blocking requests than there are workers.
  std::vector<std::future<int>> blocked;
  for (int i = 0; i < 24; ++i)
    blocked.push_back(std::async(std::launch::async, [&] { return host.client()->Get("/block")->status; }));
  ASSERT_TRUE(eventually([&] { return block_latch.waiting >= 16; }));
  auto beat = host.client()->Get("/beat");
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->status, 200);
  block_latch.opened.set_value();
  for (auto& f : blocked) EXPECT_EQ(f.get(), 200);
}

// A file reply whose reading is held after its first piece: the connections' thread does not
// wait for the disk, so a heartbeat is answered meanwhile; let go, the file arrives whole.
TEST_F(LanesTest, AHeldFileReadLeavesTheHeartbeatAnswering) {
  const std::string big(200 * 1024, 'k');
  std::ofstream(dir / "big.bin", std::ios::binary) << big;
  std::atomic<int> reads{0};
  Latch read_latch;
  ServingHost host(routes(), dir.string(), [&](const std::string& path) {
    if (path.ends_with("big.bin") && ++reads == 2) read_latch.wait();
  });
  auto file = std::async(std::launch::async, [&] { return host.client()->Get("/static/big.bin")->body; });
  ASSERT_TRUE(eventually([&] { return read_latch.waiting == 1; }));

  auto beat = host.client()->Get("/beat");
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->body, R"({"status":"ok"})");
  auto page = host.client()->Get("/static/page.js");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->body, "page();");
  EXPECT_EQ(file.wait_for(0s), std::future_status::timeout) << "the held file was answered";

  read_latch.opened.set_value();
  EXPECT_EQ(file.get(), big);
}

}  // namespace
}  // namespace kestrava
