// The real program under test: ServerUnderTest starts the built kestrava in a fresh temporary
// working directory, with recording fakes of the desktop programs first on PATH, reads its
// address from the line it prints, and kills it (SIGKILL to its process group) at the end.
//
//   ServerUnderTest s;                                    // starts now, empty working dir
//   auto r = s.get("/api/videos");                         // httplib::Result
//   s.post_json("/api/videos/delete", R"({"video_ids":[1]})");
//   s.workdir();  s.xdg_open_calls();  s.output();
//
// Files that must exist before start (app.db, frontend/index.html, thumbnails/1.jpg):
//
//   ServerUnderTest s(ServerUnderTest::later);
//   s.write_file("frontend/index.html", "<p>page</p>");   // or build app.db at s.file("app.db")
//   s.start();
//
// Layout: {root}/work is the working directory; {root}/fake holds the fakes (xdg-open,
// zenity), {root}/out their records and the program's output, {root}/scratch is free for the
// test (targets of symbolic links that must lie outside the working directory, say).
// The environment is the test's own, with the fakes first on PATH and DISPLAY=":0", so that
// the dialog path is taken; ServerOptions changes either.
//
// The program: $KESTRAVA_BINARY when set, else the one the tests were built with. When
// $KESTRAVA_LAUNCHER names a program (an absolute path: wine for kestrava.exe), that one is
// started with the program's path as its one argument; the start path is then the program's
// path, and DISPLAY is left as the environment has it.
//
// Sanitizers: the program's standard error is kept until the object goes, and any report of
// AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer or ThreadSanitizer in it fails
// the test then, printed whole. Without captured streams the reports go to files below
// {root}/out (log_path), which are checked the same way.
//
// Restart: the platform's restart helper starts the start path again 3 s after the process
// ended and outlives it (it leaves the process group). Give restart tests a start path of a
// harmless script (ServerOptions::start_path), never the real program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>

namespace kestrava::testing {

struct ServerOptions {
  // argv[0] of the program, that is its start path; empty: the built executable's path.
  std::string start_path;
  // Environment changes made after the defaults: a value sets the variable, nullopt unsets it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // PATH holds nothing but the fakes' directory (no real dialog or desktop program is found).
  bool fakes_only_on_path = false;
  // Standard output and error: written to {root}/out (read by output()), closed before the
  // program starts, or a pipe whose reading end is closed (every write fails with EPIPE).
  // Without captured output the address is taken from the browser fake's first call.
  // held_output: standard output is a pipe the harness reads only until the address has
  // come (standard error is captured); hold_output() then stops the program's output at a
  // chosen point, holding the thread that writes it there.
  enum class Streams { captured, closed, broken_pipe, held_output } streams = Streams::captured;
  // The name of the working directory below the test's root (a name in Japanese, say).
  std::string work_name = "work";
  // An existing working directory to start in instead (another server's, for a second start
  // on one catalogue); it is left in place at the end.
  std::filesystem::path work_dir;
  // The program to start instead of the one under test (a copy in another folder).
  std::string program;
};

// The program under test and its launcher (see above); the launcher is empty without one.
std::string program_under_test();
std::string launcher_of_program();
// The sanitizer reports in `text` (a program's standard error): from the line of the first
// one on, or empty when there is none.
std::string sanitizer_reports_in(const std::string& text);
// True when the program under test is the Windows build (its name ends in ".exe").
bool testing_windows_build();

class ServerUnderTest {
 public:
  enum Deferred { later };

  ServerUnderTest();                                             // starts at once
  explicit ServerUnderTest(ServerOptions options);               // starts at once
  explicit ServerUnderTest(Deferred, ServerOptions options = {});  // call start() yourself
  ~ServerUnderTest();
  ServerUnderTest(const ServerUnderTest&) = delete;
  ServerUnderTest& operator=(const ServerUnderTest&) = delete;

  // Writes `content` to `relative` below the working directory, making parent directories.
  void write_file(const std::string& relative, const std::string& content) const;
  // The options, still changeable before start() (a start path below scratch(), say).
  ServerOptions& options() { return options_; }
  // Starts the program and waits (up to 20 s) for its address. Throws std::runtime_error,
  // with the program's output, when no address comes.
  void start();

  const std::filesystem::path& workdir() const { return work_; }
  std::string file(const std::string& relative) const { return (work_ / relative).string(); }
  std::filesystem::path scratch() const { return root_ / "scratch"; }
  int port() const { return port_; }
  const std::string& url() const { return url_; }  // "http://127.0.0.1:{port}"
  pid_t pid() const { return pid_; }

  // Requests through one shared client (sends Host 127.0.0.1:{port}; no Accept-Encoding).
  // Use new_client() from other threads.
  httplib::Result get(const std::string& path);
  httplib::Result head(const std::string& path);
  httplib::Result post_json(const std::string& path, const std::string& json);
  httplib::Result post(const std::string& path, const std::string& body, const std::string& content_type);
  // multipart/form-data with one file part.
  httplib::Result post_file(const std::string& path, const std::string& field, const std::string& filename,
                            const std::string& content, const std::string& content_type = "text/csv");
  httplib::Client& client() { return *client_; }
  std::unique_ptr<httplib::Client> new_client() const;

  // Sends `bytes` as they are on a new connection and returns all that comes back until the
  // server closes it (or 10 s pass). raw_status() sends "{method} {target} HTTP/1.1" with
  // Host and "Connection: close" and returns the status code (0 when none came).
  std::string raw(const std::string& bytes) const;
  int raw_status(const std::string& method, const std::string& target) const;

  // One entry per call of the fake xdg-open: its arguments joined by one blank.
  std::vector<std::string> xdg_open_calls() const;
  // Waits up to `timeout` for at least `count` calls; false when they did not come.
  bool wait_for_xdg_open_calls(std::size_t count, std::chrono::milliseconds timeout) const;
  // What the fake zenity prints and its exit status from its next call on (default: prints
  // nothing and exits 1, as when the dialog is cancelled).
  void set_zenity(const std::string& stdout_text, int exit_code, const std::string& stderr_text = "") const;
  std::vector<std::string> zenity_calls() const;
  // Adds a fake program to the fakes' directory (`script` is the text after "#!/bin/sh"),
  // or takes one away.
  void write_fake(const std::string& name, const std::string& script) const;
  void remove_fake(const std::string& name) const;

  // The program's standard output and standard error so far (when captured).
  std::string output() const;
  std::string errors() const;
  // With Streams::held_output: fills the pipe so that the program can write at most `room`
  // more bytes; its next line that does not fit blocks the thread writing it until the
  // program ends. output() then keeps what came before.
  void hold_output(std::size_t room);
  // Waits up to `timeout` until `text` appears in the output.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout) const;

  // Waits up to `timeout` for the program to end; its wait status, or nullopt while it runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  bool running();

  // The sanitizer reports in what the program wrote to standard error (or its log files)
  // so far; empty when there are none. The destructor fails the test on any.
  std::string sanitizer_reports() const;

 private:
  void prepare();
  void drain_held_output() const;
  std::filesystem::path root_, work_, fake_, out_;
  ServerOptions options_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  int port_ = 0;
  std::string url_;
  std::unique_ptr<httplib::Client> client_;
  int held_fd_ = -1;     // reading end of the held output pipe
  int filler_fd_ = -1;   // a writing end of it, for hold_output()
  bool held_ = false;
  mutable std::string held_text_;  // what was read from the held pipe
};

}  // namespace kestrava::testing
