// Error conditions compare across categories, so one table serves the POSIX errno values and
// the Windows error codes that the standard library maps onto them.
#include "platform/error_reason.h"

#include <array>
#include <utility>

namespace kestrava {

std::string error_reason(const std::error_code& ec) {
  static const std::array<std::pair<std::errc, const char*>, 7> kReasons = {{
      {std::errc::permission_denied, "アクセスが拒否されました"},
      {std::errc::operation_not_permitted, "アクセスが拒否されました"},
      {std::errc::no_such_file_or_directory, "見つかりません"},
      {std::errc::filename_too_long, "パスが長すぎます"},
      {std::errc::not_a_directory, "フォルダではありません"},
      {std::errc::io_error, "読み取りエラーです"},
      {std::errc::no_such_device, "ドライブが見つかりません"},
  }};
  for (const auto& [condition, text] : kReasons) {
    if (ec == condition) return text;
  }
  return ec.message();
}

}  // namespace kestrava
