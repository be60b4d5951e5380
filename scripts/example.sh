#!/usr/bin/env bash
# Sets everything up on a fresh Debian machine, builds, and runs an example
# analysis: pipe failures of the bundled Hillside network up to three pipes
# at once, with its response-curve plots in results/hillside.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target velmo epanet2
build/bin/velmo analyse examples/hillside_si.inp --out results/hillside \
  --stress pipe --analysis up-to --max-mag 3 --random 5 --seed 7 \
  --fail-start 6 --fail-duration 12 --required-pressure 20 "$@"
