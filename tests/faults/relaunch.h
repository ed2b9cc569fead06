// The program started again in the working directory of a server that has ended (killed, say),
// with that server's fakes first on PATH: what a user does after a crash. Killed with its
// process group when the object goes; a sanitizer report in its output fails the test then.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/server_harness.h"
#include "support/test_env.h"

extern char** environ;

namespace kestrava::testing {

class Relaunched {
 public:
  // `ended`: a server whose process is gone; its working directory and fakes are reused.
  explicit Relaunched(const ServerUnderTest& ended) {
    const std::filesystem::path root = ended.workdir().parent_path();  // {root}/work, {root}/fake
    const std::string work = ended.workdir().string();
    out_ = (ended.scratch() / "relaunched.out").string();
    const std::string& out = out_;
    const std::string path = (root / "fake").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string program = KESTRAVA_BINARY;
    // Built before fork: the child makes only exec-safe calls.
    std::vector<std::string> env = {"PATH=" + path};
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("PATH=")) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
      ::setpgid(0, 0);
      if (::chdir(work.c_str()) != 0) ::_exit(126);
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execve(program.c_str(), argv, envp.data());
      ::_exit(127);
    }
    ::setpgid(pid_, pid_);
    const std::regex address(R"(http://127\.0\.0\.1:(\d+))");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The text outlives the match: a std::smatch points into the string it searched.
    std::string text;
    std::smatch m;
    while (!std::regex_search(text = read_file(out), m, address)) {
      if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no address: " + text);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    port_ = std::stoi(m.str(1));
  }
  ~Relaunched() {
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    const std::string reports = sanitizer_reports_in(read_file(out_));
    if (!reports.empty()) ADD_FAILURE() << "the relaunched program reported:\n" << reports;
  }
  Relaunched(const Relaunched&) = delete;
  Relaunched& operator=(const Relaunched&) = delete;

  std::unique_ptr<httplib::Client> client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_read_timeout(60);
    return c;
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kestrava::testing
