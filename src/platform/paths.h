// Path rules: Windows' rules as pure functions (testable anywhere), and the native rules of
// the platform the program runs on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrava {

namespace winpath {
// "/" to "\", runs of separators merged (a leading "\\" of a network path kept), "."
// dropped, ".." removes the component before it, trailing separator dropped except after a
// drive root ("C:/" -> "C:\").
std::string normalize(std::string_view p);
// Joins like Windows: "\" between the parts unless the left ends with a separator or is a
// bare drive ("C:"); an absolute right part replaces the left.
std::string join(std::string_view left, std::string_view right);
// The path without its last component (cut at the last "\" or "/"; "C:\x" -> "C:\").
std::string dirname(std::string_view p);
// Relative path from `start` to `path`, both made absolute against `cwd` and normalised,
// components compared without regard to letter case. nullopt for different drives/shares.
std::optional<std::string> relpath(std::string_view path, std::string_view start, std::string_view cwd);
}  // namespace winpath

namespace native {
std::string normalize(std::string_view p);
std::string join(std::string_view left, std::string_view right);
std::string dirname(std::string_view p);
// Throws std::runtime_error where the platform's rules cannot relate the two paths.
std::string relpath(std::string_view path, std::string_view start);
// The platform's line end: "\r\n" on Windows, "\n" elsewhere.
const char* line_end();
}  // namespace native

}  // namespace kestrava
