// The start path of the process, as main() recorded it.
#include "platform/process.h"

namespace kestrava {

namespace {
std::string start_path_value;  // written once by main() before any other thread runs
}  // namespace

void set_start_path(std::string path) { start_path_value = std::move(path); }

const std::string& start_path() { return start_path_value; }

}  // namespace kestrava
