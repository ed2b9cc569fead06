// Windows sets no per-process limit of open sockets that a program must raise.
#ifdef _WIN32

#include "platform/open_files.h"

namespace kestrava {

std::size_t raise_open_file_limit() { return 16384; }

}  // namespace kestrava

#endif
