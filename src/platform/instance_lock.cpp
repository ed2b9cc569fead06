// The lock file's text, read by a program that does not hold the lock.
#include <fstream>
#include <sstream>

#include "common/path_text.h"
#include "platform/instance_lock.h"

namespace kestrava {

std::string read_lock_text(const std::string& path) {
  std::ifstream in(path_from_utf8(path), std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace kestrava
