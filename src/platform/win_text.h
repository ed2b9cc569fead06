// UTF-8 and UTF-16 conversions for the Windows API (the program's texts are UTF-8).
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace kestrava::win {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// The system's message text for an error code, as UTF-8.
std::string error_text(unsigned long code);

}  // namespace kestrava::win

#endif
