// The rules of the program's output, as pure functions so that every platform tests them:
// what a standard stream is, the wide text a console is given, when the log file turns over,
// and when a failed start is shown in a box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrava {

// Where a standard stream leads. A console is read by a person and takes wide text; a
// redirected stream (a pipe or a file: a harness, a script) takes UTF-8 bytes; none means
// nobody reads it (a program started by double-click has no standard streams).
enum class StreamKind { none, console, redirected };

// A usable handle is a console when it is a character device that answers the console-mode
// query (a character device that does not, such as NUL, is redirected).
StreamKind stream_kind(bool handle_usable, bool character_device, bool answers_console_mode);

// `utf8_line` and a CR LF as UTF-16 for a console's wide write; a byte that starts no valid
// UTF-8 sequence becomes U+FFFD, a code point above U+FFFF a surrogate pair.
std::u16string console_text(std::string_view utf8_line);

// The log file holds at most this many bytes before it turns over (1 MiB).
inline constexpr std::uint64_t kOutputLogLimit = 1024 * 1024;

// True when appending `line_bytes` to a file of `size_now` bytes would pass `limit`: the file
// is then kept as the one older file and a new one begun. An empty file never turns over, so
// that a line longer than the limit is still written once.
bool log_turns_over(std::uint64_t size_now, std::size_t line_bytes, std::uint64_t limit = kOutputLogLimit);

// A failed start is shown in a message box only where its text would otherwise be read by
// nobody: a desktop to show it on, no standard error that leads anywhere, not suppressed.
bool failure_box_wanted(StreamKind standard_error, bool desktop, bool suppressed);

}  // namespace kestrava
