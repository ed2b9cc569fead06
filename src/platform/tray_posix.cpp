// The notification-area icon elsewhere than on Windows: none (see tray.h).
#ifndef _WIN32

#include "platform/tray.h"

namespace kestrava {

void start_tray(TrayMenu) {}

void remove_tray_icon() noexcept {}

}  // namespace kestrava

#endif
