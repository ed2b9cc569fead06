// What the real program writes: the address as the first line of its standard output, log
// lines as UTF-8 bytes into a file, every line of both streams kept in kestrava.log, and a
// failed start told there too. These cases run against the Linux build in `make test` and
// against kestrava.exe under Wine in `make test-windows`, where the streams are files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "support/log_wait.h"
#include "support/server_harness.h"
#include "support/test_env.h"

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;

// The platform's line end, which both the streams and the log file use.
std::string eol() { return testing_windows_build() ? "\r\n" : "\n"; }

TEST(ProgramOutput, TheAddressComesFirstAndEveryLineIsAlsoKeptInTheLogFile) {
  ServerUnderTest s;
  const std::string done = "■ スキャン終了！ 新規追加: 0件";
  s.get("/api/start-scan");
  ASSERT_TRUE(wait_for_log(s, done, 30s)) << logs_of(s);
  ASSERT_TRUE(s.wait_for_output(done + eol(), 10s)) << s.output();
  const std::string out = s.output();
  // The harness reads the first line: the address, alone, and the log lines as UTF-8 bytes.
  EXPECT_EQ(out.substr(0, s.url().size() + eol().size()), s.url() + eol()) << out;
  EXPECT_NE(out.find("] " + done + eol()), std::string::npos) << out;
  // The same lines in the same order in the log file of the working directory.
  const std::string kept = read_file(s.workdir() / "kestrava.log");
  EXPECT_EQ(kept.substr(0, out.size()), out) << kept;
}

TEST(ProgramOutput, AFailedStartTellsItsTextInTheLogFileAsOnStandardErrorAndEndsWithOne) {
  ServerUnderTest s(ServerUnderTest::later);
  s.write_file("app.db", std::string(8192, 'z'));  // no database: the start fails
  s.write_file("kestrava.log", "a run before" + eol());
  EXPECT_THROW(s.start(), std::runtime_error);  // no address comes
  const auto status = s.wait_for_exit(20s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  const std::string errors = s.errors();
  EXPECT_NE(errors.find("app.db"), std::string::npos) << errors;
  EXPECT_EQ(read_file(s.workdir() / "kestrava.log"), "a run before" + eol() + errors);
}

}  // namespace
}  // namespace kestrava::testing
