// What the program's output asks of the platform (output_posix.cpp, output_windows.cpp):
// used by output.cpp alone.
#pragma once

#include <string>

namespace kestrava::native_output {

enum class Stream { out, err };

// Writes `line` and a line end to the stream in the form its kind takes.
void write_line(Stream stream, const std::string& line);
// Shows `text` in a message box where failure_box_wanted() says so; returns when it closes.
void show_failure(const std::string& text);

}  // namespace kestrava::native_output
