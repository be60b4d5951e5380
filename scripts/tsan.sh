#!/usr/bin/env bash
# Builds the tests of code on several threads (ctest label threads, built by
# the target thread_tests) with ThreadSanitizer in their own build folder,
# and runs them. Any data race the sanitizer sees fails its test.
#   scripts/tsan.sh            (build folder: build-tsan, or VELMO_TSAN_BUILD_DIR)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${VELMO_TSAN_BUILD_DIR:-build-tsan}
jobs=${VELMO_JOBS:-$(nproc)}

flags="-fsanitize=thread -g -O1"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  -DVELMO_BUILD_TESTS=ON -DVELMO_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs" --target thread_tests

# A report ends the process at once with exit code 66, so that the test fails.
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --test-dir "$build" -L threads --no-tests=error --output-on-failure -j "$jobs" --timeout 1800
