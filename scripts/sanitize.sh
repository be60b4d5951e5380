#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# in its own build folder and runs the ctest suite on it. Any undefined
# behaviour stops the program; leaks are reported at exit, except the font
# library's own at exit (scripts/sanitize.supp).
#   scripts/sanitize.sh [build folder]   (default: build-sanitize)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${1:-${VELMO_SANITIZE_BUILD_DIR:-build-sanitize}}
jobs=${VELMO_JOBS:-$(nproc)}
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" -j "$jobs"

# Scratch folders of the tests in the build folder, apart from other builds'.
rm -rf "$build/tmp" && mkdir -p "$build/tmp"
TMPDIR=$(cd "$build/tmp" && pwd)
export TMPDIR
# The install test builds plain C consumers of the instrumented library:
# their runtime list starts with libc, not with the sanitizer runtime.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/sanitize.supp:print_suppressions=0"
# Two kinds of test run with every check but the leak check: the MPI runs,
# whose Open MPI plugins are unloaded before the check and leave leaks that
# no suppression can name, and the host program, which loads and unloads the
# instrumented libraries and at whose exit LeakSanitizer's own tracer now and
# then crashes. Everything else is leak-checked.
no_leak_check='^(mpi_.*|host_analysis)$'
status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE known_difference -E "$no_leak_check" || status=1
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE known_difference -R "$no_leak_check" || status=1
exit $status
