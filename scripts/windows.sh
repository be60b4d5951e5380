#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLLs with MinGW-w64 and checks that they
# export exactly the expected names, undecorated.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

build=${VELMO_WIN32_BUILD_DIR:-build-win32}
# Eigen is header-only: the host's copy serves the cross-build, whose package
# search otherwise looks only under the MinGW root.
eigen_dir=""
if [ -f /usr/share/eigen3/cmake/Eigen3Config.cmake ]; then eigen_dir=/usr/share/eigen3/cmake; fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-i686.cmake" \
  -DVELMO_BUILD_TESTS=OFF -DVELMO_BUILD_BENCH=OFF -DVELMO_BUILD_CLI=OFF \
  ${eigen_dir:+-DEigen3_DIR="$eigen_dir"}
cmake --build "$build" -j "${VELMO_JOBS:-$(nproc)}"

check_exports() {  # dll, expected-list file
  local dll=$1 expected=$2 actual
  actual=$(i686-w64-mingw32-objdump -p "$dll" |
    awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {print $NF} t && /^[ \t]*$/ {t=0}' | sort)
  if ! diff <(grep -v '^#' "$expected" | awk 'NF' | sort) <(echo "$actual"); then
    echo "export check failed for $dll (expected < > actual)" >&2
    return 1
  fi
  echo "exports of $(basename "$dll") OK ($(echo "$actual" | wc -l) names)"
  # Fully static runtime: nothing but system DLLs may be imported.
  local foreign
  foreign=$(i686-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ {print $3}' |
    grep -Eiv '^(kernel32|user32|msvcrt|advapi32|ws2_32|shell32|ole32|gdi32)\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "$(basename "$dll") imports non-system DLLs: $foreign" >&2
    return 1
  fi
}
check_exports "$build/bin/Velmocode.dll" interface/exports.txt
if [ -f "$build/bin/epanet2.dll" ]; then
  check_exports "$build/bin/epanet2.dll" toolkit/api/exports.txt
fi
