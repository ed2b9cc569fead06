// The program's own log file, turned over at its limit (see log_file.h).
#include "platform/log_file.h"

#include <system_error>

#include "common/path_text.h"
#include "platform/paths.h"

namespace kestrava {

LogFile::LogFile(std::string path, std::uint64_t limit)
    : path_(path_from_utf8(path)), older_(path_from_utf8(path + ".1")), limit_(limit) {}

bool LogFile::open_locked() {
  if (out_.is_open()) return true;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path_, ec);
  size_ = ec ? 0 : size;
  out_.clear();
  out_.open(path_, std::ios::binary | std::ios::app);
  return out_.is_open();
}

void LogFile::turn_over_locked() {
  out_.close();
  std::error_code ec;
  // Removed first: a rename onto an existing file fails on Windows.
  std::filesystem::remove(older_, ec);
  std::filesystem::rename(path_, older_, ec);
  // Where the full file cannot be moved away it is begun anew rather than kept growing.
  if (ec) std::filesystem::resize_file(path_, 0, ec);
}

void LogFile::append(std::string_view line) noexcept {
  try {
    std::string text(line);
    text += native::line_end();
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_locked()) return;
    if (log_turns_over(size_, text.size(), limit_)) {
      turn_over_locked();
      if (!open_locked()) return;
    }
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();  // the process may end at any moment, by its own terminate
    if (out_) {
      size_ += text.size();
    } else {
      out_.close();  // a failed write (a full disk) is dropped; the next line opens again
    }
  } catch (...) {
    // A line that cannot even be formed (no memory) is dropped like a failed write.
  }
}

}  // namespace kestrava
