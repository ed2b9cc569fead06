// Starts and stops the real program for API tests (see server_harness.h).
#include "support/server_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "support/test_env.h"

// Runs the program in its own temporary directory tree and lets tests talk to it over HTTP or a
// bare socket. A constructor lays out the directories and the fake desktop programs; start() then
// forks, redirects the streams, executes the program and polls its recorded output for the
// address, from which the port and the shared client come. The fakes are shell scripts that append
// their arguments to files, so calls are observed by reading those files again. Process state
// lives in pid_ and exit_status_: once the exit status is stored, the process has been reaped and
// the destructor sends no more signals.
extern char** environ;

namespace kestrava::testing {
namespace {

using namespace std::chrono_literals;

std::filesystem::path make_root() {
  // mkdtemp overwrites the six X characters in place, so after the call pattern holds the name of
  // the directory that was made.
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrava-api-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  return pattern;
}

// 'text' for the shell, single quotes included.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so each one closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Replaces the file in one step, so a fake that is being run never reads half of it.
void write_executable(const std::filesystem::path& path, const std::string& text) {
  // The temporary file sits beside its target so that the rename stays within one file system, and
  // it gets its execute bits first, so the final name never refers to a script that cannot be run.
  const std::filesystem::path temp = path.string() + ".new";
  write_file(temp, text);
  std::filesystem::permissions(temp, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  std::filesystem::rename(temp, path);
}

// A final newline adds no empty entry: "a\nb\n" gives two lines and empty text gives none, so a
// record file that is empty counts as no calls.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

template <class Pred>
bool poll_until(std::chrono::milliseconds timeout, Pred pred) {
  // The condition is tested before the deadline, so a timeout of 0 still tests it once, and a last
  // test follows the final sleep.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

// Appends `option` to the sanitizer option variable `name` in `env` (NAME=a:b).
void add_sanitizer_option(std::vector<std::string>& env, const std::string& name, const std::string& option) {
  for (std::string& e : env) {
    if (e.starts_with(name + "=")) {
      e += (e.size() > name.size() + 1 ? ":" : "") + option;
      return;
    }
  }
  env.push_back(name + "=" + option);
}

}  // namespace

std::string sanitizer_reports_in(const std::string& text) {
  // The first line of every report: "==pid==ERROR: AddressSanitizer: …", "WARNING:
  // ThreadSanitizer: …", "SUMMARY: …Sanitizer: …", UBSan's "file:line:col: runtime error: …".
  static const std::regex report(R"(Sanitizer:|:\d+:\d+: runtime error: )");
  std::smatch m;
  if (!std::regex_search(text, m, report)) return {};
  // From the start of the line holding the first report on, at most 40,000 characters.
  const std::size_t at = static_cast<std::size_t>(m.position(0));
  const std::size_t line = text.rfind('\n', at);
  return text.substr(line == std::string::npos ? 0 : line + 1, 40'000);
}

std::string program_under_test() {
  const char* value = std::getenv("KESTRAVA_BINARY");
  // A variable that is set but empty counts as unset and falls back to the path compiled in.
  return value && *value ? value : KESTRAVA_BINARY;
}

std::string launcher_of_program() {
  const char* value = std::getenv("KESTRAVA_LAUNCHER");
  return value ? value : "";
}

bool testing_windows_build() { return program_under_test().ends_with(".exe"); }

// The delegated constructor has finished by the time start() runs, so if start() throws, the
// destructor still runs, killing the child and removing the directories.
ServerUnderTest::ServerUnderTest() : ServerUnderTest(later) { start(); }

ServerUnderTest::ServerUnderTest(ServerOptions options) : ServerUnderTest(later, std::move(options)) { start(); }

ServerUnderTest::ServerUnderTest(Deferred, ServerOptions options) : options_(std::move(options)) { prepare(); }

void ServerUnderTest::prepare() {
  root_ = make_root();
  work_ = options_.work_dir.empty() ? root_ / options_.work_name : options_.work_dir;
  fake_ = root_ / "fake";
  out_ = root_ / "out";
  for (const auto& dir : {work_, fake_, out_, scratch()}) std::filesystem::create_directories(dir);
  write_fake("xdg-open", "printf '%s\\n' \"$*\" >> " + shell_quote((out_ / "xdg-open.calls").string()) + "\n");
  set_zenity("", 1);
}

ServerUnderTest::~ServerUnderTest() {
  client_.reset();
  if (pid_ > 0 && !exit_status_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (int fd : {held_fd_, filler_fd_})
    if (fd >= 0) ::close(fd);
  // Checked only now that the program has ended: a report written as it was killed counts.
  if (pid_ > 0) {
    const std::string reports = sanitizer_reports();
    if (!reports.empty()) ADD_FAILURE() << "the program under test reported:\n" << reports;
  }
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string ServerUnderTest::sanitizer_reports() const {
  std::string text = errors();
  // Reports written to files (log_path) when the program has no standard error of ours.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(out_, ec))
    if (entry.path().filename().string().starts_with("sanitizer.")) text += kestrava::testing::read_file(entry.path());
  return sanitizer_reports_in(text);
}

void ServerUnderTest::write_file(const std::string& relative, const std::string& content) const {
  // The qualified name is needed: inside the class, plain write_file would find this member
  // instead of the free function.
  kestrava::testing::write_file(work_ / relative, content);
}

void ServerUnderTest::write_fake(const std::string& name, const std::string& script) const {
  write_executable(fake_ / name, "#!/bin/sh\n" + script);
}

void ServerUnderTest::remove_fake(const std::string& name) const {
  std::error_code ec;
  std::filesystem::remove(fake_ / name, ec);
}

void ServerUnderTest::set_zenity(const std::string& stdout_text, int exit_code, const std::string& stderr_text) const {
  // The script records its arguments first, then prints both texts exactly as given, with no
  // newline added, and exits with the chosen code.
  write_fake("zenity", "printf '%s\\n' \"$*\" >> " + shell_quote((out_ / "zenity.calls").string()) + "\n" +
                           "printf '%s' " + shell_quote(stdout_text) + "\n" + "printf '%s' " +
                           shell_quote(stderr_text) + " >&2\n" + "exit " + std::to_string(exit_code) + "\n");
}

void ServerUnderTest::start() {
  if (pid_ > 0) throw std::logic_error("the server is already started");
  const std::string program = options_.program.empty() ? program_under_test() : options_.program;
  std::string launcher = launcher_of_program();
  std::string arg0 = options_.start_path.empty() || !launcher.empty() ? program : options_.start_path;

  // Everything the child needs is built before fork: after it only exec-safe calls are made.
  std::vector<std::string> env_strings;
  std::string path_value = fake_.string();
  if (!options_.fakes_only_on_path) {
    const char* inherited = std::getenv("PATH");
    path_value += ":" + std::string(inherited ? inherited : "/usr/bin:/bin");
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> changes = {{"PATH", path_value}};
  if (launcher.empty()) changes.emplace_back("DISPLAY", std::string(":0"));
  changes.insert(changes.end(), options_.env.begin(), options_.env.end());
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  for (const auto& [name, value] : changes) {
    std::erase_if(env_strings, [&](const std::string& s) { return s.starts_with(name + "="); });
    if (value) env_strings.push_back(name + "=" + *value);
  }
  // Without a standard error of ours a sanitizer writes its reports to files instead.
  if (options_.streams == ServerOptions::Streams::closed || options_.streams == ServerOptions::Streams::broken_pipe) {
    const std::string log_path = "log_path=" + (out_ / "sanitizer").string();
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) add_sanitizer_option(env_strings, name, log_path);
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<char*> argv = {arg0.data(), nullptr};
  if (!launcher.empty()) argv.insert(argv.begin(), launcher.data());
  const std::string executed = launcher.empty() ? program : launcher;
  const std::string work = work_.string();
  const std::string stdout_path = (out_ / "stdout.txt").string();
  const std::string stderr_path = (out_ / "stderr.txt").string();

  int pipe_fds[2] = {-1, -1};
  if (options_.streams == ServerOptions::Streams::broken_pipe && ::pipe(pipe_fds) != 0)
    throw std::runtime_error("cannot make a pipe");
  // Close-on-exec: a program started meanwhile by another test's thread must not hold it.
  int held_fds[2] = {-1, -1};
  if (options_.streams == ServerOptions::Streams::held_output && ::pipe2(held_fds, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot make a pipe");

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("cannot fork");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    if (::chdir(work.c_str()) != 0) ::_exit(126);
    switch (options_.streams) {
      case ServerOptions::Streams::captured: {
        const int out = ::open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(out);
        ::close(err);
        break;
      }
      case ServerOptions::Streams::closed:
        ::close(1);
        ::close(2);
        break;
      case ServerOptions::Streams::broken_pipe:
        ::dup2(pipe_fds[1], 1);
        ::dup2(pipe_fds[1], 2);
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        break;
      case ServerOptions::Streams::held_output: {
        const int err = ::open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(held_fds[1], 1);  // dup2 clears close-on-exec on the copy
        ::dup2(err, 2);
        ::close(err);
        break;
      }
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(executed.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);  // also here, so that the group exists before we could signal it
  if (pipe_fds[0] >= 0) {
    ::close(pipe_fds[0]);  // nobody reads: the program's writes fail with EPIPE
    ::close(pipe_fds[1]);
  }
  if (held_fds[0] >= 0) {
    held_fd_ = held_fds[0];
    ::fcntl(held_fd_, F_SETFL, ::fcntl(held_fd_, F_GETFL) | O_NONBLOCK);
    // The filler writes through an open file description of its own: O_NONBLOCK set on the
    // one the program's standard output shares would make the program's writes fail instead
    // of wait.
    filler_fd_ = ::open(("/proc/self/fd/" + std::to_string(held_fds[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ::close(held_fds[1]);
    if (filler_fd_ < 0) throw std::runtime_error("cannot open the pipe for the filler");
  }

  // The address: the printed line, or without output the URL the browser fake was given.
  const std::regex address(R"(http://127\.0\.0\.1:(\d+))");
  std::smatch m;
  std::string text;
  const bool found = poll_until(20s, [&] {
    const bool has_output = options_.streams == ServerOptions::Streams::captured ||
                            options_.streams == ServerOptions::Streams::held_output;
    text = has_output ? output() : kestrava::testing::read_file(out_ / "xdg-open.calls");
    return std::regex_search(text, m, address) || !running();
  }) && std::regex_search(text, m, address);
  if (!found)
    throw std::runtime_error("kestrava gave no address; its output:\n" + output() + "\nits errors:\n" + errors());
  url_ = m.str(0);
  port_ = std::stoi(m.str(1));
  client_ = new_client();
}

std::unique_ptr<httplib::Client> ServerUnderTest::new_client() const {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
  c->set_connection_timeout(5);
  c->set_read_timeout(60);
  c->set_write_timeout(60);
  return c;
}

// client_ is created at the end of start(), so the request methods need a successful start first.
httplib::Result ServerUnderTest::get(const std::string& path) { return client_->Get(path); }
httplib::Result ServerUnderTest::head(const std::string& path) { return client_->Head(path); }
httplib::Result ServerUnderTest::post_json(const std::string& path, const std::string& json) {
  return client_->Post(path, json, "application/json");
}
httplib::Result ServerUnderTest::post(const std::string& path, const std::string& body, const std::string& content_type) {
  return client_->Post(path, body, content_type);
}
httplib::Result ServerUnderTest::post_file(const std::string& path, const std::string& field, const std::string& filename,
                                           const std::string& content, const std::string& content_type) {
  // The item's fields are in the order name, content, filename, type, which differs from this
  // method's parameters.
  httplib::MultipartFormDataItems items = {{field, content, filename, content_type}};
  return client_->Post(path, items);
}

std::string ServerUnderTest::raw(const std::string& bytes) const {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  if (sock < 0) return {};
  // The limit applies to each recv call, so it begins anew whenever data arrives.
  timeval tv{10, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  // MSG_NOSIGNAL turns a connection closed by the server into a failed send instead of a SIGPIPE
  // that would end the test process. A failed or partial send gives an empty reply.
  if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    char buf[65536];
    // The loop ends on 0 (closed by the server) or -1 (timeout or error), and what arrived before
    // that is kept.
    for (ssize_t n; (n = ::recv(sock, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  }
  ::close(sock);
  return reply;
}

int ServerUnderTest::raw_status(const std::string& method, const std::string& target) const {
  // "Connection: close" asks the server to end the connection after its answer, so that raw() need
  // not wait for its timeout.
  const std::string reply = raw(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                "\r\nConnection: close\r\n\r\n");
  if (!reply.starts_with("HTTP/1.1 ") || reply.size() < 12) return 0;
  // In "HTTP/1.1 404 Not Found" the code starts at offset 9, after the 9-character prefix, hence
  // the minimum of 12 characters above.
  return std::stoi(reply.substr(9, 3));
}

std::vector<std::string> ServerUnderTest::xdg_open_calls() const {
  return lines_of(kestrava::testing::read_file(out_ / "xdg-open.calls"));
}

bool ServerUnderTest::wait_for_xdg_open_calls(std::size_t count, std::chrono::milliseconds timeout) const {
  return poll_until(timeout, [&] { return xdg_open_calls().size() >= count; });
}

std::vector<std::string> ServerUnderTest::zenity_calls() const {
  return lines_of(kestrava::testing::read_file(out_ / "zenity.calls"));
}

std::string ServerUnderTest::output() const {
  if (held_fd_ < 0) return kestrava::testing::read_file(out_ / "stdout.txt");
  if (!held_) drain_held_output();
  return held_text_;
}

void ServerUnderTest::drain_held_output() const {
  char buf[4096];
  for (ssize_t n; (n = ::read(held_fd_, buf, sizeof buf)) > 0;) held_text_.append(buf, static_cast<std::size_t>(n));
}

void ServerUnderTest::hold_output(std::size_t room) {
  if (held_fd_ < 0) throw std::logic_error("hold_output needs Streams::held_output");
  drain_held_output();
  held_ = true;
  // A pipe's writes fill its pages one after the other, so the bytes it holds tell the room
  // left; a line that does not fit whole waits (a write of up to PIPE_BUF bytes is atomic).
  const int capacity = ::fcntl(held_fd_, F_GETPIPE_SZ);
  if (capacity <= 0 || static_cast<std::size_t>(capacity) <= room) throw std::runtime_error("cannot size the pipe");
  const std::string filler(4096, '.');
  for (;;) {
    int queued = 0;
    if (::ioctl(held_fd_, FIONREAD, &queued) != 0) throw std::runtime_error("cannot read the pipe's fill");
    const std::size_t wanted = static_cast<std::size_t>(capacity) - room;
    if (static_cast<std::size_t>(queued) >= wanted) return;
    const std::size_t chunk = std::min(filler.size(), wanted - static_cast<std::size_t>(queued));
    if (::write(filler_fd_, filler.data(), chunk) < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return;  // full already
      throw std::runtime_error("cannot fill the pipe");
    }
  }
}
std::string ServerUnderTest::errors() const { return kestrava::testing::read_file(out_ / "stderr.txt"); }

bool ServerUnderTest::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) const {
  return poll_until(timeout, [&] { return output().find(text) != std::string::npos; });
}

std::optional<int> ServerUnderTest::wait_for_exit(std::chrono::milliseconds timeout) {
  // A child can be reaped once, so later calls return the stored status; before start() the result
  // is nullopt.
  if (exit_status_ || pid_ <= 0) return exit_status_;
  poll_until(timeout, [&] {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the program runs. The stored value is the raw wait
    // status, to be read with WIFEXITED and WEXITSTATUS: exit code 3 is stored as 768 on Linux.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) exit_status_ = status;
    return exit_status_.has_value();
  });
  if (exit_status_) ::kill(-pid_, SIGKILL);  // what it left behind in its group
  return exit_status_;
}

// The zero timeout means a single check, but one with effects: if the program has ended, this call
// reaps it, stores its status and kills the rest of its group.
bool ServerUnderTest::running() { return pid_ > 0 && !wait_for_exit(0ms); }

}  // namespace kestrava::testing
