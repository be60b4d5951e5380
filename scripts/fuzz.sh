#!/usr/bin/env bash
# Builds the input-reader fuzz target with clang, libFuzzer and
# AddressSanitizer, and runs it (default 60 s) with our example networks,
# the engine's own input fixtures and, where they are there, the shared
# networks as seed corpus.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELMO_BUILD_FUZZ=ON -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_CLI=OFF
cmake --build "$build" --target fuzz_input_reader -j "$(nproc)"

corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
cp examples/*.inp tests/fixtures/toolkit/input/*.inp "$corpus"/
if [ -d ../shared/networks ]; then
  cp ../shared/networks/*.inp "$corpus"/
else
  echo "fuzz: skipped seeds: ../shared/networks not found"
fi
"$build/bin/fuzz_input_reader" "$corpus" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1
