#!/usr/bin/env bash
# Sets up, builds and runs every test suite: the Linux build with ctest, and
# the 32-bit Windows cross-build with its export checks.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

jobs=${VELMO_JOBS:-$(nproc)}
build=${VELMO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

bash scripts/windows.sh
