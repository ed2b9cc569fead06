// The task engine: status record, cancel, percent rule, activity log and task frame, shown
// with a small probe task that works through items and tests the cancel flag before each.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/json.h"
#include "common/local_time.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/unit_of_work.h"
#include "support/logged_messages.h"
#include "support/test_env.h"
#include "tasks/activity_log.h"
#include "tasks/task_frame.h"
#include "tasks/task_routes.h"
#include "tasks/task_runner.h"
#include "tasks/task_status.h"

namespace kestrava {
namespace {

// A one-way signal between a test and a task thread; waits give up after 10 s so that a
// fault shows as a failure, not a hang.
class Signal {
 public:
  void raise() {
    std::lock_guard<std::mutex> lock(mu_);
    // Nothing lowers it again, so one raise() lets through any number of waits, earlier or later.
    raised_ = true;
    cv_.notify_all();
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(mu_);
    // The predicate is tested before sleeping, so a raise() that came first is not missed; on a
    // timeout the result is raised_ as it then stands, normally false.
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return raised_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool raised_ = false;
};

// The probe task: items 0..total-1, the cancel flag tested before each, progress reported
// with the percent rule. `at_item` and `after_last_test` let a test step in.
struct Probe {
  int total = 3;
  int done = 0;
  std::function<void(int)> at_item = [](int) {};
  std::function<void()> after_last_test = [] {};

  // Runs in the caller's thread and returns once the frame has closed the task, so tests can read
  // `done` and the status record straight afterwards. It needs a live TempWorkdir, from which
  // test_ctx() takes the context.
  void run() {
    run_task_frame(testing::test_ctx(), {"テスト", "準備中", 0, "▶ テストを開始します"}, [this](UnitOfWork&) {
      for (int i = 0; i < total; ++i) {
        if (cancel_requested()) {
          log_msg("■ 中止しました");
          return;
        }
        at_item(i);
        // The text counts the item in hand, the percentage only those before it: with three items
        // the reports are 1/3 at 0, 2/3 at 33 and 3/3 at 66, so 100 is not reached.
        set_status(true, "テスト", std::to_string(i + 1) + "/" + std::to_string(total),
                   percent_of(static_cast<std::size_t>(i), static_cast<std::size_t>(total)));
        ++done;
      }
      // Reached only if no test in the loop saw a cancel; a request made from here on has no test
      // left to notice it.
      after_last_test();
      log_msg("■ 完了");
    });
  }
};

std::string status_json() { return to_reply_json(get_system_status()); }

using testing::logged_messages;

TEST(PercentOf, DividesFirstThenTruncates) {
  // The order of the operations shows in the result: 29 / 100 * 100 in doubles is just under 29
  // and truncates to 28, while multiplying first would give 29. A total of 0 gives 0 instead of a
  // division by zero.
  const struct {
    std::size_t idx, total;
    int want;
  } cases[] = {{29, 100, 28}, {29, 50, 57}, {0, 10, 0}, {1, 3, 33}, {2, 3, 66}, {99, 100, 99},
               {10, 10, 100}, {0, 0, 0},    {5, 0, 0},  {14, 100, 14}};
  for (const auto& c : cases) EXPECT_EQ(percent_of(c.idx, c.total), c.want) << c.idx << "/" << c.total;
}

TEST(StatusBoard, SetStatusRules) {
  StatusBoard b;
  b.set_status(true, "スキャン", "1/10", 10);
  EXPECT_TRUE(b.request_cancel());
  b.set_status(true, "スキャン", "2/10", 20);  // a report keeps the cancel request
  EXPECT_TRUE(b.snapshot().cancel_requested);
  b.set_status(false);  // the end clears it and keeps what was shown last
  TaskStatus s = b.snapshot();
  EXPECT_FALSE(s.is_running);
  EXPECT_FALSE(s.cancel_requested);
  EXPECT_EQ(s.task_name, "スキャン");
  EXPECT_EQ(s.progress_str, "2/10");
  EXPECT_EQ(s.percent, 20);
  EXPECT_FALSE(b.request_cancel());  // nothing runs: no request is recorded
  EXPECT_FALSE(b.snapshot().cancel_requested);
}

TEST(TaskRoutes, ReplyShapes) {
  testing::TempWorkdir wd;
  EXPECT_EQ(status_json(),
            R"({"is_running":false,"task_name":"","progress_str":"","percent":0,"cancel_requested":false})");
  EXPECT_EQ(to_reply_json(cancel_task()), R"({"message":"実行中のタスクはありません。"})");
  // Marks the shared record as running without starting a task, which is all cancel_task() needs
  // to accept a request.
  set_status(true, "T", "p", 5);
  EXPECT_EQ(to_reply_json(cancel_task()), R"({"message":"中止リクエストを受け付けました。"})");
  EXPECT_EQ(status_json(), R"({"is_running":true,"task_name":"T","progress_str":"p","percent":5,"cancel_requested":true})");
  EXPECT_EQ(to_reply_json(get_logs()), R"({"logs":[]})");
  EXPECT_EQ(to_reply_json(started_reply()), R"({"message":"開始しました"})");
}

TEST(ActivityLog, LineFormatAndRingOf300) {
  testing::TempWorkdir wd;
  for (int i = 1; i <= 301; ++i) log_msg_at(LocalDateTime{2024, 5, 6, 7, 8, 9, 999999}, "line " + std::to_string(i));
  std::vector<std::string> lines = app_logs().lines();
  ASSERT_EQ(lines.size(), 300u);
  EXPECT_EQ(lines.front(), "[07:08:09] line 2");
  EXPECT_EQ(lines.back(), "[07:08:09] line 301");
  Json reply = get_logs();
  ASSERT_EQ(reply.find("logs")->items().size(), 300u);
  EXPECT_EQ(reply.find("logs")->items()[0].as_string(), "[07:08:09] line 2");
}

TEST(TaskFrame, NormalRunLeavesTheLastReportOnAnIdleRecord) {
  testing::TempWorkdir wd;
  Probe p;
  p.total = 100;
  p.run();
  EXPECT_EQ(p.done, 100);
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{"▶ テストを開始します", "■ 完了"}));
  // The frame's end changes only the running flag and keeps the last report, whose percentage
  // comes from index 99 of 100, hence 99 beside 100/100.
  EXPECT_EQ(status_json(),
            R"({"is_running":false,"task_name":"テスト","progress_str":"100/100","percent":99,"cancel_requested":false})");
}

TEST(TaskFrame, FailureBecomesOneLogLineAndAnIdleRecord) {
  testing::TempWorkdir wd;
  run_task_frame(wd.ctx(), {"テスト", "", 0, ""}, [](UnitOfWork&) { throw std::runtime_error("ディスクがいっぱいです"); });
  // An int is not a std::exception and carries no message, so the frame must catch it separately
  // and log its fixed text. That this second task runs at all shows that the first failure left
  // the frame usable.
  run_task_frame(wd.ctx(), {"テスト", "", 0, ""}, [](UnitOfWork&) { throw 42; });
  EXPECT_EQ(logged_messages(), (std::vector<std::string>{"エラー: ディスクがいっぱいです", "エラー: 不明なエラー"}));
  EXPECT_FALSE(global_status().snapshot().is_running);
}

TEST(TaskFrame, UncommittedChangesAreDiscardedCommittedOnesKept) {
  testing::TempWorkdir wd;
  run_task_frame(wd.ctx(), {"テスト", "", 0, ""}, [](UnitOfWork& uow) {
    put_setting(uow, "KEPT", "1");
    uow.commit();
    // Written after the commit, so it belongs to a new set of changes that the exception throws
    // away.
    put_setting(uow, "LOST", "1");
    throw std::runtime_error("stop");
  });
  // A separate unit of work, so that it sees what reached the database and not the task's pending
  // changes.
  UnitOfWork uow(wd.db());
  EXPECT_TRUE(uow.find_setting("KEPT").has_value());
  EXPECT_FALSE(uow.find_setting("LOST").has_value());
}

TEST(TaskFrame, CancelStopsAtTheNextTestAndDoesNotReachTheNextTask) {
  testing::TempWorkdir wd;
  Probe first;
  first.total = 10;
  // The request comes from inside item 3, after that item's own test. Items 0 to 3 therefore
  // finish, and the loop stops at the test before item 4.
  first.at_item = [](int i) {
    if (i == 3) {
      EXPECT_EQ(to_reply_json(cancel_task()), R"({"message":"中止リクエストを受け付けました。"})");
    }
  };
  first.run();
  EXPECT_EQ(first.done, 4);  // item 3 was already past its test
  EXPECT_FALSE(global_status().snapshot().cancel_requested);

  // A request left over from the first task would stop this one before item 0, with `done` at 0.
  Probe next;
  next.run();
  EXPECT_EQ(next.done, 3);
}

TEST(TaskFrame, CancelAfterTheLastTestLetsTheTaskFinishAndIsCleared) {
  testing::TempWorkdir wd;
  Probe p;
  // The loop is over by now, so the request is accepted but changes nothing; it must still be
  // cleared when the task ends.
  p.after_last_test = [] { cancel_task(); };
  p.run();
  EXPECT_EQ(p.done, 3);
  EXPECT_EQ(logged_messages().back(), "■ 完了");
  EXPECT_FALSE(global_status().snapshot().cancel_requested);

  Probe next;
  next.run();
  EXPECT_EQ(next.done, 3);
}

TEST(TaskFrame, CancelWhileIdleDoesNotStopALaterTask) {
  testing::TempWorkdir wd;
  EXPECT_EQ(to_reply_json(cancel_task()), R"({"message":"実行中のタスクはありません。"})");
  Probe p;
  p.run();
  EXPECT_EQ(p.done, 3);
}

TEST(TaskRunner, JobsSubmittedTogetherRunSideBySide) {
  TaskRunner runner;
  // Each job waits for the others to have started: they can only all finish side by side.
  constexpr int kJobs = 4;
  Signal started[kJobs];
  bool saw_all[kJobs] = {};
  for (int i = 0; i < kJobs; ++i) {
    // `i` is copied because the loop variable changes while jobs run; the arrays are captured by
    // reference and stay alive past wait_idle().
    runner.submit([&, i] {
      started[i].raise();
      bool all = true;
      // wait() stands before `&& all` so that it is called for every job even after one has timed
      // out. Run one after another, job 0 would wait in vain for job 1 and store false.
      for (int k = 0; k < kJobs; ++k) all = started[k].wait() && all;
      saw_all[i] = all;
    });
  }
  runner.wait_idle();
  for (int i = 0; i < kJobs; ++i) EXPECT_TRUE(saw_all[i]) << i;
}

TEST(TaskRunner, ReusesAFreeThreadAndOutlivesAFailingJob) {
  int threads_started = 0;
  TaskRunner runner(64, [&](std::function<void()> body) {
    ++threads_started;
    return std::thread(std::move(body));
  });
  int ran = 0;
  runner.submit([] { throw std::runtime_error("a job that fails"); });
  // Waiting after each submit leaves the thread free before the next job comes; jobs submitted
  // together could rightly need more threads.
  runner.wait_idle();
  for (int i = 0; i < 3; ++i) {
    runner.submit([&] { ++ran; });
    runner.wait_idle();
  }
  EXPECT_EQ(ran, 3);
  // Four jobs, the first of them throwing, shared one thread: the exception neither ended it nor
  // made the runner start another.
  EXPECT_EQ(threads_started, 1);
}

TEST(TaskRunner, AThreadThatCannotStartIsReportedAndNeverThrown) {
  // The body only throws, so the return type has to be spelled out for the lambda to fit the
  // runner's thread starter.
  TaskRunner runner(64, [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  bool ran = false;
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(runner.submit([&] { ran = true; }));
  const std::string said = ::testing::internal::GetCapturedStderr();
  runner.wait_idle();  // the dropped job does not count as waiting
  EXPECT_FALSE(ran);
  EXPECT_EQ(said.rfind("Kestrava: cannot start a background task: ", 0), 0u) << said;
}

TEST(TaskRunner, CountsTheJobsQueuedOrRunningUntilEachHasEnded) {
  TaskRunner runner(1);
  EXPECT_EQ(runner.unfinished(), 0u);
  Signal started, release;
  runner.submit([&] {
    started.raise();
    release.wait();
  });
  runner.submit([] {});  // waits for the one thread
  ASSERT_TRUE(started.wait());
  EXPECT_EQ(runner.unfinished(), 2u);
  release.raise();
  runner.wait_idle();
  EXPECT_EQ(runner.unfinished(), 0u);
}

TEST(TaskRunner, EndingRunsWhatWasSubmitted) {
  // Declared outside the block so that it outlives the runner, whose jobs hold a reference to it.
  std::atomic<int> ran{0};
  {
    TaskRunner runner(1);
    // No wait_idle() follows: the closing brace destroys the runner at once, and its destructor
    // has to run the jobs still queued.
    for (int i = 0; i < 5; ++i) runner.submit([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 5);
}

}  // namespace
}  // namespace kestrava
