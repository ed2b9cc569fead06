// The one failure of the decode side that is no file's fault: its module cannot be loaded.
#pragma once

#include <stdexcept>

namespace kestrava {

// The decode side cannot be reached (its module is missing or unusable): no file can be read
// at all. A task that meets it ends with its message rather than counting every file as one
// that did not open.
struct VideoModuleMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace kestrava
