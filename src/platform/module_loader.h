// Shared modules of the program's own, loaded while it runs: the parts whose libraries are
// too heavy to load at every start (the video decoder and its codec libraries) are loaded on
// their first use instead.
#pragma once

#include <string>

namespace kestrava {

struct LoadedModule {
  void* handle = nullptr;  // null when the load failed
  std::string error;       // why it failed, in the system's words; empty when it loaded
};

// Loads the module file at `path` (UTF-8), with every library it names. A loaded module is
// never unloaded: its code may be running on any thread until the process ends.
LoadedModule load_module(const std::string& path);

// The address of the exported `name` in `module`, or nullptr when it exports none by that name.
void* module_symbol(const LoadedModule& module, const char* name);

// The file name of the module called `stem` on this system ("stem.so", "stem.dll").
std::string module_file_name(const std::string& stem);

}  // namespace kestrava
