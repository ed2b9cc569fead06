// Start-up helpers of the program: the resource directory, directories made on demand, and
// the browser opened on a timer.
#pragma once

#include <string>
#include <thread>

namespace kestrava {

class Desktop;

// The resource directory joined with `relative_path`: the packaged form's share/kestrava
// beside the executable's bin/ (or frontend/ beside the executable), otherwise the working
// directory made absolute. `start_path` finds the executable where the system cannot tell.
std::string get_resource_path(const std::string& relative_path, const std::string& start_path);
// Creates `dir` with any missing parents when it does not exist; throws on failure.
void ensure_directory(const std::string& dir);
// Opens `url` in `desktop`'s default browser on a one-shot timer thread after `delay_ms`. The
// thread is returned so that the program can wait for it before it ends.
std::thread open_browser_later(Desktop& desktop, std::string url, int delay_ms);

}  // namespace kestrava
