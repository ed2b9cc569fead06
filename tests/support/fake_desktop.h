// A Desktop that records every call instead of talking to the operating system.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace kestrava::testing {

class FakeDesktop : public Desktop {
 public:
  struct Call {
    std::string what;  // "open_path", "open_url", "reveal", "choose_folder"
    std::string arg;
  };

  OsError open_path(const std::string& path) override { return record("open_path", path); }
  void open_url(const std::string& url) override { record("open_url", url); }
  OsError reveal(const std::string& file_path) override { return record("reveal", file_path); }
  FolderChoice choose_folder(const std::string& title) override {
    record("choose_folder", title);
    return next_choice;
  }

  std::vector<Call> calls() const {
    std::lock_guard lock(mu_);
    return calls_;
  }

  // What the next calls answer.
  OsError next_error;
  FolderChoice next_choice;

 private:
  OsError record(const char* what, const std::string& arg) {
    std::lock_guard lock(mu_);
    calls_.push_back({what, arg});
    return next_error;
  }
  mutable std::mutex mu_;
  std::vector<Call> calls_;
};

}  // namespace kestrava::testing
