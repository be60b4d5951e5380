#!/usr/bin/env bash
# Sets up, builds and runs every test suite: the Linux build with ctest, the
# whole suite again on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, the input-reader fuzz target under
# AddressSanitizer, the tests of code on several threads under
# ThreadSanitizer, and the 32-bit Windows cross-build with its export checks
# and its tests under Wine. Every stage runs; the script fails when any of
# them failed. The tests over ../shared/networks (the extended suite) run
# where that folder exists and are reported as skipped where it does not.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh || exit 1

jobs=${VELMO_JOBS:-$(nproc)}
build=${VELMO_BUILD_DIR:-build}
failed=()
if [ ! -d ../shared/networks ]; then
  echo "extended suite skipped: ../shared/networks not found"
fi

stage() {  # name, command...
  local name=$1
  shift
  echo "==== $name"
  local start=$SECONDS
  if "$@"; then
    echo "==== $name: passed ($((SECONDS - start)) s)"
  else
    echo "==== $name: FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
}

stage "linux build" bash -c "cmake -S . -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build '$build' -j '$jobs'"

# The tests' scratch folders go in the build folder, apart from those of any
# other build whose tests run at the same time on the machine.
rm -rf "$build/tmp" && mkdir -p "$build/tmp"
scratch=$(cd "$build/tmp" && pwd)
export TMPDIR="$scratch"

# Engine cases still outside the reference tolerances
# (tests/reference/known_differences.txt): run and shown, not gating.
echo "==== known engine differences (reported, not gating)"
if ! grep -q '^[^#]' tests/reference/known_differences.txt; then
  echo "none listed"
elif ctest --test-dir "$build" --output-on-failure -j "$jobs" -L known_difference; then
  echo "==== every listed known difference is now within the tolerances: take them off the list"
else
  echo "==== known engine differences remain (see above and tests/reference/known_differences.txt)"
fi
echo

stage "linux tests" ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE known_difference
stage "address and undefined sanitizers" bash scripts/sanitize.sh
stage "fuzz (60 s)" bash scripts/fuzz.sh "${VELMO_FUZZ_SECONDS:-60}"
stage "thread sanitizer" bash scripts/tsan.sh
stage "windows" bash scripts/windows.sh "$build"

if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
