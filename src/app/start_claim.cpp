// The start's claim of its catalogue, or the hand-over to the program that serves it.
#include "app/start_claim.h"

#include <exception>

#include "platform/output.h"
#include "platform/process.h"
#include "settings/catalogue_location.h"

namespace kestrava {

StartClaim claim_or_hand_over(Desktop& desktop, const std::string& lock_path, const std::string& db_file) {
  StartClaim start;
  try {
    ClaimWaiting waiting;
    waiting.answers = [catalogue = catalogue_file_path(db_file)](int port) { return serves_catalogue(port, catalogue); };
    start.claim.emplace(claim_catalogue(lock_path, waiting));
  } catch (const std::exception& e) {
    write_stderr_line("警告: " + lock_path + " を作れないため、二つ目の起動を止められません: " + e.what());
    return start;
  }
  if (start.claim->lock) return start;
  const std::string url = start.claim->running_url;
  start.claim.reset();
  if (url.empty()) {
    // A start that ends here has failed: told where a double-click can see it.
    report_startup_failure("このフォルダーのカタログは別の Kestrava が開いていますが、応答がありません。"
                           "少し待ってから、もう一度起動してください。");
    start.exit_status = 1;
    return start;
  }
  write_stdout_line(url);
  write_stdout_line(catalogue_location_line(db_file));
  desktop.open_url(url);
  start.exit_status = 0;
  return start;
}

}  // namespace kestrava
