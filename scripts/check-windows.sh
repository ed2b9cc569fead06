#!/usr/bin/env bash
# Compiles the Windows platform files (and the portable code they use) with MinGW-w64 and
# links them into a small probe program, so that the target platform's code at least builds.
# Usage: scripts/check-windows.sh   (needs g++-mingw-w64-x86-64-posix: make check-windows)
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=x86_64-w64-mingw32-g++-posix
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "check-windows: $cxx not found; run 'scripts/deps.sh windows'" >&2
  exit 1
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The platform layer as Windows builds it: every *_windows.cpp, plus the portable files of
# platform/ and the pure helpers of common/ they call. The *_posix.cpp files compile to
# nothing there, which is checked too.
sources=(src/platform/*.cpp src/common/utf8.cpp)
objects=()
for src in "${sources[@]}"; do
  [ -f "$src" ] || { echo "check-windows: missing $src" >&2; exit 1; }
  obj="$out/$(echo "${src%.cpp}" | tr / _).o"
  echo "  CXX $src"
  "$cxx" -std=c++20 -O1 -Wall -Wextra -Wno-unused-parameter -Werror -DUNICODE -D_UNICODE \
    -Isrc -c "$src" -o "$obj"
  objects+=("$obj")
done

cat > "$out/probe.cpp" <<'CPP'
// Refers to every platform function so that the link proves each one is there.
#include "platform/desktop.h"
#include "platform/instance_lock.h"
#include "platform/memory.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/tray.h"

int main(int argc, char** argv) {
  using namespace kestrava;
  prepare_standard_streams();
  release_free_memory();
  const std::string start_path = start_path_of(argc, argv);
  write_stdout_line(winpath::normalize("C:/Videos/Anime/") + " " + native::join("a", "b") + executable_dir(start_path));
  if (argc > 5) {
    Desktop& d = system_desktop();
    d.open_path("x");
    d.open_url("http://127.0.0.1:1");
    d.reveal("C:\\x\\y.mp4");
    d.choose_folder("t");
    start_restart_helper("temp_restart.vbs", start_path);
    keep_output_log("kestrava.log");
    write_stderr_line("e");
    report_startup_failure("f");
    start_tray(TrayMenu{"http://127.0.0.1:1", {}, {}, {}});
    remove_tray_icon();
    if (auto lock = InstanceLock::try_take("kestrava.lock")) lock->write(read_lock_text("kestrava.lock"));
    terminate_self();
  }
  return native::relpath("a", "b").empty() ? 1 : 0;
}
CPP
echo "  CXX probe.cpp"
"$cxx" -std=c++20 -O1 -Wall -Werror -Isrc -c "$out/probe.cpp" -o "$out/probe.o"
echo "  LD  probe.exe"
"$cxx" -o "$out/probe.exe" "$out/probe.o" "${objects[@]}" -lole32 -luuid -lshell32 -static
echo "check-windows: the Windows platform files compile and link"
