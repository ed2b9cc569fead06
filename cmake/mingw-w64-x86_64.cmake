# Cross-compiles for Windows x86-64 with Debian's MinGW-w64 (posix thread model).
# The libraries come from the prefix that scripts/windows-prefix.sh builds; pass it as
# -DKESTRAVA_WINDOWS_PREFIX=<dir> (it also reads the environment variable of that name).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MINGW_TRIPLE}-gcc-ar-posix)
set(CMAKE_RANLIB ${MINGW_TRIPLE}-gcc-ranlib-posix)

if(NOT KESTRAVA_WINDOWS_PREFIX AND DEFINED ENV{KESTRAVA_WINDOWS_PREFIX})
  set(KESTRAVA_WINDOWS_PREFIX "$ENV{KESTRAVA_WINDOWS_PREFIX}")
endif()
# try_compile projects see the toolchain file again: hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRAVA_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE} ${KESTRAVA_WINDOWS_PREFIX})
set(CMAKE_PREFIX_PATH ${KESTRAVA_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the prefix's .pc files, never the build machine's.
if(KESTRAVA_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${KESTRAVA_WINDOWS_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
