// The route adapters: path integers, query booleans, bodies and uploads are bound before
// the handler runs, a handler whose inputs don't fit is never called, and a launch goes to the
// task runner of the bound context.
#include "host/route.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "support/test_env.h"
#include "tasks/task_frame.h"

namespace kestrava {
namespace {

// Checks how route, query_flag_route and upload_route turn a plain function into a RouteHandler
// that binds its inputs from a Request. Small handlers return a number or text built from what
// they received, so a result shows which values were bound. result_of unwraps a JSON reply, while
// refusal expects InputRejected and uses the shared calls counter to show that the handler didn't
// run. The same forms are then repeated with a Context bound in front.
struct Stars {
  std::int64_t star_count = 0;
};
// The pointer only selects this overload by its type; its value isn't used. star_count is
// required, so the body {} yields a "missing" fault.
inline auto body_shape(const Stars*) { return fields(required("star_count", &Stars::star_count)); }

// Raised by the four handlers that follow and compared by refusal before and after a call;
// file_reply and the tests' lambdas don't touch it.
int calls = 0;
Json no_input() { ++calls; return Json::object({{"ok", true}}); }
Json with_id(std::int64_t id) { ++calls; return Json(static_cast<long long>(id)); }
Json with_body(const Stars& s) { ++calls; return Json(static_cast<long long>(s.star_count)); }
// The id is weighted by ten so that swapped arguments show: id 3 with 4 stars gives 34, the other
// way round 43.
Json with_both(std::int64_t id, const Stars& s) { ++calls; return Json(static_cast<long long>(id * 10 + s.star_count)); }
Reply file_reply() { return FileReply{"x.csv", "text/csv", {{"Content-Disposition", "attachment"}}}; }

// The id is set even when empty, and the content type is always JSON; handlers that take neither
// input simply ignore them.
Request request_with(std::string id, std::string body = "") {
  Request r;
  r.path_params["video_id"] = std::move(id);
  r.body = std::move(body);
  r.content_type = "application/json";
  return r;
}

// std::get throws if the reply holds something other than Json, which fails the test.
Json result_of(const RouteHandler& h, const Request& r) { return std::get<Json>(h.call(r)); }

// The fault types the handler was refused with, or "" when it was called.
std::string refusal(const RouteHandler& h, const Request& r) {
  const int before = calls;
  try {
    h.call(r);
    return "";
  } catch (const InputRejected& e) {
    // An unchanged counter shows that the refusal came before the handler, not from inside it.
    EXPECT_EQ(calls, before) << "handler ran although its inputs were refused";
    std::string types;
    // Joins the types in the order of the faults, so a bad id together with an empty body object
    // reads "int_parsing,missing".
    for (const Json& f : e.faults) types += (types.empty() ? "" : ",") + f.find("type")->as_string();
    return types;
  }
}

TEST(RouteAdapters, PathVideoIdMustBeA64BitInteger) {
  const RouteHandler h = route(with_id);
  // The kind of body follows from the handler's parameters: an integer alone needs none.
  EXPECT_EQ(h.body, BodyKind::none);
  struct Case {
    const char* text;
    long long value;  // -999: refused
  } cases[] = {{"12", 12},   {"-3", -3},     {"+7", 7},    {"007", 7}, {"9223372036854775807", 9223372036854775807LL},
               {"abc", -999}, {"1.5", -999}, {"1e3", -999}, {"", -999}, {"99999999999999999999", -999},
               {"+-1", -999}, {" 1", -999},  {"1 ", -999},  {"١٢", -999}};
  // A sign and leading zeros are accepted and read as decimal, so "007" is 7. The largest 64-bit
  // value passes, while a number beyond it, spaces, fractions, exponents and digits outside ASCII
  // are refused.
  for (const auto& c : cases) {
    if (c.value == -999)
      EXPECT_EQ(refusal(h, request_with(c.text)), "int_parsing") << c.text;
    else
      EXPECT_EQ(result_of(h, request_with(c.text)).as_int(), c.value) << c.text;
  }
}

TEST(RouteAdapters, FormsOfEachRouteShape) {
  EXPECT_EQ(to_reply_json(result_of(route(no_input), Request{})), R"({"ok":true})");
  EXPECT_EQ(route(with_body).body, BodyKind::json);
  // The empty video_id does no harm here, because with_body takes no path integer and so nothing
  // parses it.
  EXPECT_EQ(result_of(route(with_body), request_with("", R"({"star_count":4})")).as_int(), 4);
  EXPECT_EQ(result_of(route(with_both), request_with("3", R"({"star_count":4})")).as_int(), 34);
  // Path and body faults are reported together.
  EXPECT_EQ(refusal(route(with_both), request_with("x", "{}")), "int_parsing,missing");
  // Reply-returning functions pass their reply through untouched.
  const Reply r = route(file_reply).call(Request{});
  // ASSERT, so that std::get below isn't tried on another kind of reply.
  ASSERT_TRUE(std::holds_alternative<FileReply>(r));
  EXPECT_EQ(std::get<FileReply>(r).headers.at(0).second, "attachment");
  // Lambdas work as well as functions.
  EXPECT_EQ(result_of(route([](std::int64_t id) { return Json(static_cast<long long>(id + 1)); }), request_with("1")).as_int(), 2);
}

TEST(RouteAdapters, TheBoundContextReachesEveryForm) {
  testing::TempWorkdir wd;
  const Context& ctx = wd.ctx();
  // The handler sees the very database, desktop, clock, journal and places that were bound.
  auto same = [&](const Context& c) {
    return &c.db == &ctx.db && &c.desktop == &ctx.desktop && &c.clock == &ctx.clock &&
           &c.completed_sets == &ctx.completed_sets && &c.places == &ctx.places;
  };
  auto id_if_same = [&](const Context& c, std::int64_t id) { return Json(static_cast<long long>(same(c) ? id : -1)); };
  EXPECT_TRUE(result_of(route(ctx, [&](const Context& c) { return Json(same(c)); }), Request{}).as_bool());
  EXPECT_EQ(result_of(route(ctx, id_if_same), request_with("5")).as_int(), 5);
  const RouteHandler body = route(ctx, [&](const Context& c, const Stars& s) { return id_if_same(c, s.star_count); });
  EXPECT_EQ(body.body, BodyKind::json);
  EXPECT_EQ(result_of(body, request_with("", R"({"star_count":4})")).as_int(), 4);
  const RouteHandler both =
      route(ctx, [&](const Context& c, std::int64_t id, const Stars& s) { return id_if_same(c, id * 10 + s.star_count); });
  EXPECT_EQ(result_of(both, request_with("3", R"({"star_count":4})")).as_int(), 34);
  EXPECT_EQ(refusal(both, request_with("x", "{}")), "int_parsing,missing");

  const RouteHandler flag = query_flag_route(ctx, "show_ignored", true, [&](const Context& c, bool b) { return Json(same(c) && b); });
  EXPECT_TRUE(result_of(flag, Request{}).as_bool());
  const RouteHandler upload =
      upload_route(ctx, "file", [&](const Context& c, const Upload& u) { return Json(same(c) ? u.filename : ""); });
  EXPECT_EQ(upload.body, BodyKind::multipart);
  Request r;
  EXPECT_EQ(refusal(upload, r), "missing");
  r.uploads = {{"file", "tags.csv", "text/csv", "x"}};
  EXPECT_EQ(result_of(upload, r).as_string(), "tags.csv");
}

// What the host calls once a launch's reply is written (LaunchReply::job), for each form a
// launch route takes: it runs the task on a thread of the bound context's runner, not on the
// caller's thread, and calling the handler alone starts nothing.
TEST(RouteAdapters, ALaunchRunsOnTheBoundContextsTaskRunner) {
  testing::TempWorkdir wd;
  // The runner's threads name themselves before they take a job.
  std::mutex mu;
  std::set<std::thread::id> runner_threads;  // guarded by mu
  TaskRunner counted(4, [&](std::function<void()> body) {
    return std::thread([&mu, &runner_threads, body = std::move(body)] {
      {
        std::lock_guard lock(mu);
        runner_threads.insert(std::this_thread::get_id());
      }
      body();
    });
  });
  const Context ctx{wd.db(), wd.desktop, wd.clock, counted, wd.completed_sets, wd.places};

  std::atomic<int> runs{0};
  std::thread::id ran_on;
  auto launch = [&] {
    return LaunchReply{started_reply(), [&] {
                         ran_on = std::this_thread::get_id();
                         ++runs;
                       }};
  };
  Request with_body = request_with("", R"({"star_count":4})");
  struct Case {
    const char* form;
    RouteHandler handler;
    Request request;
  } cases[] = {
      {"route(ctx, f)", route(ctx, [&](const Context&) { return launch(); }), Request{}},
      {"route(ctx, f(body))", route(ctx, [&](const Context&, const Stars&) { return launch(); }), with_body},
      {"query_flag_route(ctx, ...)", query_flag_route(ctx, "keep", false, [&](const Context&, bool) { return launch(); }),
       Request{}},
  };
  for (Case& c : cases) {
    runs = 0;
    Reply reply = c.handler.call(c.request);
    ASSERT_TRUE(std::holds_alternative<LaunchReply>(reply)) << c.form;
    LaunchReply& launched = std::get<LaunchReply>(reply);
    EXPECT_EQ(to_reply_json(launched.body), R"({"message":"開始しました"})") << c.form;
    counted.wait_idle();
    EXPECT_EQ(runs.load(), 0) << c.form << ": the task started before the reply was written";

    launched.job();  // as the host does once the reply is written
    counted.wait_idle();
    EXPECT_EQ(runs.load(), 1) << c.form;
    std::lock_guard lock(mu);
    EXPECT_TRUE(runner_threads.contains(ran_on)) << c.form << ": the task ran elsewhere than on the context's runner";
  }
}

TEST(RouteAdapters, BooleanQueryFlag) {
  // The words match in any case but must match whole: the bad list below shows that spaces aren't
  // trimmed, "truee" isn't cut short and other numbers aren't read as booleans.
  for (const char* yes : {"true", "TRUE", "True", "1", "yes", "YeS", "on", "ON", "t", "T", "y", "Y"})
    EXPECT_EQ(parse_flag(yes), true) << yes;
  for (const char* no : {"false", "FALSE", "0", "no", "No", "off", "OFF", "f", "F", "n", "N"})
    EXPECT_EQ(parse_flag(no), false) << no;
  for (const char* bad : {"", "2", "truee", "ja", " true", "true ", "nein", "-1", "0.0"})
    EXPECT_EQ(parse_flag(bad), std::nullopt) << bad;

  const RouteHandler h = query_flag_route("show_ignored", false, [](bool b) { return Json(b); });
  Request r;
  EXPECT_FALSE(result_of(h, r).as_bool());  // absent: the default
  r.query = {{"show_ignored", "yes"}, {"other", "x"}};
  EXPECT_TRUE(result_of(h, r).as_bool());
  r.query = {{"show_ignored", "true"}, {"show_ignored", "0"}};  // the last value counts
  EXPECT_FALSE(result_of(h, r).as_bool());
  r.query = {{"show_ignored", "maybe"}};
  // Written out instead of calling refusal, because the whole fault is compared and not just its
  // type.
  try {
    h.call(r);
    ADD_FAILURE() << "accepted 'maybe'";
  } catch (const InputRejected& e) {
    ASSERT_EQ(e.faults.size(), 1u);
    // loc names the source and the parameter, and input repeats the refused text as it was sent.
    EXPECT_EQ(to_reply_json(e.faults[0]),
              R"({"type":"bool_parsing","loc":["query","show_ignored"],"msg":"Input should be a valid boolean, unable to interpret input","input":"maybe"})");
  }
}

TEST(RouteAdapters, UploadNeedsItsPart) {
  // exclusive returns the handler with its flag set and must keep the body kind and binding of the
  // route it wraps.
  const RouteHandler h = exclusive(upload_route("file", [](const Upload& u) { return Json(u.filename + ":" + u.content); }));
  EXPECT_TRUE(h.exclusive);
  EXPECT_EQ(h.body, BodyKind::multipart);
  Request r;
  EXPECT_EQ(refusal(h, r), "missing");
  r.uploads = {{"other", "a.csv", "text/csv", "x"}};
  EXPECT_EQ(refusal(h, r), "missing");
  // Added behind the "other" part, so the upload has to be found by its name and not by its
  // position.
  r.uploads.push_back({"file", "tags.csv", "text/csv", "id,tags\r\n"});
  EXPECT_EQ(result_of(h, r).as_string(), "tags.csv:id,tags\r\n");
}

}  // namespace
}  // namespace kestrava
