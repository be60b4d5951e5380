#!/usr/bin/env bash
# Sets up a fresh Debian machine for the build only (scripts/packages.txt),
# builds velmo and its engine without the test suites and benchmarks, and
# runs an example analysis: pipe failures of the bundled Hillside network up
# to three pipes at once, with its response-curve plots in results/hillside.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh base
# A build folder of its own: the test command's build has the tests on.
build=${VELMO_EXAMPLE_BUILD_DIR:-build-example}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF
cmake --build "$build" -j "${VELMO_JOBS:-$(nproc)}" --target velmo epanet2
"$build/bin/velmo" analyse examples/hillside_si.inp --out results/hillside \
  --stress pipe --analysis up-to --max-mag 3 --random 5 --seed 7 \
  --fail-start 6 --fail-duration 12 --required-pressure 20 "$@"
