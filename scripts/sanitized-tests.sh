#!/usr/bin/env bash
# Builds the unit and API tests with sanitizers and runs them (the browser tests and the
# slow label stay out: they add minutes and no code the sanitizers would see otherwise). A
# report in the server under test fails its test too: the harness reads its standard error.
# Usage: scripts/sanitized-tests.sh asan|tsan [jobs]
#   asan: AddressSanitizer + UndefinedBehaviorSanitizer (with float-to-integer overflow),
#         build dir build-asan
#   tsan: ThreadSanitizer, build dir build-tsan
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:?asan or tsan}"
jobs="${2:-$(nproc)}"
case "$kind" in
  asan) sanitize=address,undefined,float-cast-overflow ;;
  tsan) sanitize=thread ;;
  *) echo "sanitized-tests.sh: unknown kind '$kind' (asan, tsan)" >&2; exit 2 ;;
esac
dir="$root/build-$kind"
# -O1 keeps the run quick while the reports keep their lines.
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DKESTRAVA_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir" -j "$jobs"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
cd "$dir"
# The two whole-corpus comparisons of the frame reader with OpenCV decode every clip of the
# corpus some thousand times: they prove sameness in the plain build, and the sanitizers see
# the same reader in the other reader and sampler tests.
corpus='^(FrameSampler\.FrameImagesAndCoverAreTheOraclesBytes|FfmpegCapture\.CountsRatesAndFramesAreOpenCVsOnTheWholeCorpus)$'
ctest --output-on-failure -j "$jobs" -LE '^(slow|faults)$' -E "$corpus"
# The fault tests run whole programs under load (a thousand requests, slow heads): with the
# sanitizers' slowdown they run one at a time, so that each has the machine's cores.
ctest --output-on-failure -L '^faults$'
