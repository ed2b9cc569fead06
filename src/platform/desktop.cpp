// Which desktop the program talks to: the system's, or a test's stand-in.
#include <atomic>

#include "platform/desktop.h"

namespace kestrava {

namespace {
std::atomic<Desktop*> test_desktop{nullptr};
}

Desktop& desktop() {
  Desktop* d = test_desktop.load();
  return d ? *d : system_desktop();
}

void set_desktop_for_tests(Desktop* d) { test_desktop.store(d); }

}  // namespace kestrava
