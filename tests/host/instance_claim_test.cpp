// The claim of a catalogue at start: the lock file's text, taking the lock, and waiting for a
// holder that does not serve yet.
#include "host/instance_claim.h"

#include <gtest/gtest.h>

#include "support/fixed_reply_server.h"
#include "support/test_env.h"

namespace kestrava {
namespace {

using namespace std::chrono_literals;

TEST(InstanceClaim, LockTextReadsOnlyWholeLinesOfPorts) {
  struct Case {
    const char* text;
    int last, serving;
  } cases[] = {
      {"", 0, 0},           {"\n", 0, 0},          {"8080\n", 8080, 0},   {"8080\n51234\n", 8080, 51234},
      {"8080\n512", 8080, 0},  // the holder is still writing
      {"8080", 0, 0},       {"0\n65536\n", 0, 0},  {"x\n-1\n", 0, 0},     {"\n65535\n", 0, 65535},
  };
  for (const auto& c : cases) {
    const LockText t = parse_lock_text(c.text);
    EXPECT_EQ(t.last_port, c.last) << c.text;
    EXPECT_EQ(t.serving_port, c.serving) << c.text;
  }
  EXPECT_EQ(parse_lock_text(lock_text({8080, 0})).last_port, 8080);
  EXPECT_EQ(parse_lock_text(lock_text({8080, 0})).serving_port, 0);
  EXPECT_EQ(lock_text({51234, 51234}), "51234\n51234\n");
}

TEST(InstanceClaim, AFreeLockIsTakenWithTheLastPortAsPreferenceAndNoServingPortYet) {
  testing::TempWorkdir wd;
  testing::write_file(wd.path() / kInstanceLockName, "8080\n8080\n");  // a run that was killed
  InstanceClaim claim = claim_catalogue(kInstanceLockName);
  ASSERT_TRUE(claim.lock);
  EXPECT_EQ(claim.preferred_port, 8080);
  EXPECT_EQ(read_lock_text(kInstanceLockName), "8080\n");
  ASSERT_TRUE(announce_port(*claim.lock, 40001));
  EXPECT_EQ(read_lock_text(kInstanceLockName), "40001\n40001\n");
  // Held: another claim (another open file, as another process) cannot take it.
  InstanceClaim other = claim_catalogue(kInstanceLockName, {0ms, [] {}, [](int) { return false; }});
  EXPECT_FALSE(other.lock);
  EXPECT_EQ(other.running_url, "");
  claim.lock.reset();  // released: the next claim takes it
  EXPECT_TRUE(claim_catalogue(kInstanceLockName).lock);
}

TEST(InstanceClaim, AHolderStillStartingIsWaitedForUntilItsPortAnswers) {
  testing::TempWorkdir wd;
  InstanceClaim holder = claim_catalogue(kInstanceLockName);
  ASSERT_TRUE(holder.lock);
  int pauses = 0;
  std::vector<int> asked;
  ClaimWaiting waiting{1h, [&] {
                         // The holder binds while the second start waits; its port answers
                         // from the second look at it on.
                         if (++pauses == 2) announce_port(*holder.lock, 40002);
                       },
                       [&](int port) {
                         asked.push_back(port);
                         return asked.size() >= 2;
                       }};
  const InstanceClaim second = claim_catalogue(kInstanceLockName, waiting);
  EXPECT_FALSE(second.lock);
  EXPECT_EQ(second.running_url, "http://127.0.0.1:40002");
  EXPECT_EQ(asked, (std::vector<int>{40002, 40002}));

  // A holder that ends while it is waited for leaves the lock to the waiting start.
  ClaimWaiting ending{1h, [&] { holder.lock.reset(); }, [](int) { return false; }};
  EXPECT_TRUE(claim_catalogue(kInstanceLockName, ending).lock);
}

// What a lock file names is handed over to only when it is Kestrava with this very catalogue:
// a port left behind by a killed program may belong to anything by now.
TEST(InstanceClaim, OnlyAProgramServingThisCatalogueIsTheOneToHandOverTo) {
  const std::string ours = R"({"path": "/v/ユーザー/app.db", "folder": "/v/ユーザー"})";
  testing::FixedReplyServer same(ours);
  testing::FixedReplyServer other(R"({"path": "/elsewhere/app.db", "folder": "/elsewhere"})");
  testing::FixedReplyServer not_json("<html>a page of another program</html>");
  testing::FixedReplyServer silent("", /*silent=*/true);
  int gone = 0;
  {
    testing::FixedReplyServer closed(ours);
    gone = closed.port();
  }
  for (const auto* s : {&same, &other, &not_json, &silent}) ASSERT_NE(s->port(), 0);
  EXPECT_TRUE(serves_catalogue(same.port(), "/v/ユーザー/app.db"));
  EXPECT_FALSE(serves_catalogue(other.port(), "/v/ユーザー/app.db"));
  EXPECT_FALSE(serves_catalogue(not_json.port(), "/v/ユーザー/app.db"));
  EXPECT_FALSE(serves_catalogue(silent.port(), "/v/ユーザー/app.db"));  // given up after its second
  EXPECT_FALSE(serves_catalogue(gone, "/v/ユーザー/app.db"));
}

}  // namespace
}  // namespace kestrava
