#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLLs with MinGW-w64 and checks that they
# export exactly the expected names, undecorated.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-i686.cmake" \
  -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_CLI=OFF
cmake --build build-win32 -j "$(nproc)"

check_exports() {  # dll, expected-list file
  local dll=$1 expected=$2 actual
  actual=$(i686-w64-mingw32-objdump -p "$dll" |
    awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^\s*\[/ {print $NF} t && /^\s*$/ {t=0}' | sort)
  if ! diff <(grep -v '^#' "$expected" | sort) <(echo "$actual"); then
    echo "export check failed for $dll (expected < > actual)" >&2
    return 1
  fi
  echo "exports of $(basename "$dll") OK ($(echo "$actual" | wc -l) names)"
}
check_exports build-win32/bin/Velmocode.dll interface/exports.txt
if [ -f build-win32/bin/epanet2.dll ]; then
  check_exports build-win32/bin/epanet2.dll toolkit/api/exports.txt
fi
