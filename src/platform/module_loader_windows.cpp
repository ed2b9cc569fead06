// Modules on Windows: LoadLibraryExW on the wide path, with the module's own folder searched
// for the DLLs it names (the program's folder holds FFmpeg's beside it).
#include "platform/module_loader.h"

#include <windows.h>

#include "common/path_text.h"
#include "platform/win_text.h"

namespace kestrava {

LoadedModule load_module(const std::string& path) {
  LoadedModule module;
  HMODULE h = ::LoadLibraryExW(path_from_utf8(path).c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!h) {
    module.error = win::error_text(::GetLastError());
    return module;
  }
  module.handle = reinterpret_cast<void*>(h);
  return module;
}

void* module_symbol(const LoadedModule& module, const char* name) {
  if (!module.handle) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(module.handle), name));
}

std::string module_file_name(const std::string& stem) { return stem + ".dll"; }

}  // namespace kestrava
