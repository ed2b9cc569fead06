// Modules on POSIX systems: dlopen, with every symbol bound at the load so that a library
// missing underneath is told then, not as a crash at the first call.
#include "platform/module_loader.h"

#include <dlfcn.h>

#include "common/path_text.h"

namespace kestrava {

LoadedModule load_module(const std::string& path) {
  LoadedModule module;
  ::dlerror();
  module.handle = ::dlopen(path_from_utf8(path).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module.handle) {
    const char* reason = ::dlerror();
    module.error = reason ? reason : "the module could not be loaded";
  }
  return module;
}

void* module_symbol(const LoadedModule& module, const char* name) {
  if (!module.handle) return nullptr;
  return ::dlsym(module.handle, name);
}

std::string module_file_name(const std::string& stem) { return stem + ".so"; }

}  // namespace kestrava
