#!/usr/bin/env bash
# The 32-bit Windows target, tested under Wine: cross-builds the DLLs and the
# test suites with MinGW-w64, checks the DLLs' export tables, runs ctest with
# Wine as the emulator, then runs the host analysis (the front end's calls
# through Velmocode.dll) and compares its result files with the Linux
# build's run of the same analysis.
#   scripts/windows.sh [linux build folder]   (default: build)
# Installs nothing: scripts/setup.sh does (MinGW-w64, wine, wine32:i386).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

build=${VELMO_WIN32_BUILD_DIR:-build-win32}
linux_build=${1:-${VELMO_BUILD_DIR:-build}}
jobs=${VELMO_JOBS:-$(nproc)}
seconds() { date +%s; }
t0=$(seconds)

# The default configure: the command line leaves itself out, as CLI11 and
# cairo are not found for MinGW.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-i686.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine \
  -DVELMO_BUILD_TESTS=ON -DVELMO_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"
t_build=$(seconds)
build_abs=$(cd "$build" && pwd)

bash scripts/check_pe_exports.sh "$build/bin/Velmocode.dll" interface/exports.txt
bash scripts/check_pe_exports.sh "$build/bin/epanet2.dll" toolkit/api/exports.txt

# One 32-bit Wine prefix in the build folder, and one wineserver kept alive
# for the whole run so that no test pays Wine's start-up.
export WINEPREFIX="$build_abs/wine-prefix" WINEARCH=win32 WINEDEBUG=-all
# Wine's helper processes outlive the program that starts them; started here
# with their output on /dev/null, they hold no pipe of ctest or of the caller.
# (No Mono or Gecko: the tests need neither, and their installers would ask.)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1
fi
wineserver -p </dev/null >/dev/null 2>&1 &
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1
t_wine=$(seconds)

# Wine itself now and then crashes a test process as it starts or ends
# under full parallel load (seen once, in a test that only skips itself).
# Failed tests get one serial rerun; a test that fails again fails the stage.
if ! ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 900; then
  echo "windows: rerunning the failed tests once, one at a time" >&2
  ctest --test-dir "$build" --output-on-failure --rerun-failed --timeout 900
  echo "windows: the failed tests passed on their rerun" >&2
fi
t_ctest=$(seconds)

# The same analysis through libVelmocode.so and through Velmocode.dll.
if [ ! -x "$linux_build/bin/velmo_host" ] || [ ! -x "$linux_build/bin/velmo_compare_results" ]; then
  cmake --build "$linux_build" -j "$jobs" --target velmo_host velmo_compare_results
fi
compare="$build_abs/host_compare"
rm -rf "$compare"
mkdir -p "$compare/linux" "$compare/windows"
"$linux_build/bin/velmo_host" examples/hillside_si.inp "$compare/linux" >"$compare/linux.log" 2>&1 ||
  { tail -n 20 "$compare/linux.log" >&2; exit 1; }
# Windows paths (drive letter, backslashes), as a front end passes them.
wine "$build_abs/bin/velmo_host.exe" "$(winepath -w "$here/examples/hillside_si.inp")" \
  "$(winepath -w "$compare/windows")" </dev/null >"$compare/windows.log" 2>&1 ||
  { tail -n 20 "$compare/windows.log" >&2; exit 1; }
"$linux_build/bin/velmo_compare_results" "$compare/linux" "$compare/windows"

# A front end that keeps its DLLs in a subfolder: Velmocode.dll must take
# the epanet2.dll beside it, not one in the working folder (a decoy that is
# no toolkit) nor none at all beside the program.
layout="$build_abs/dll_subfolder"
rm -rf "$layout"
mkdir -p "$layout/program/dlls" "$layout/work"
cp "$build_abs/bin/velmo_host.exe" "$layout/program/"
cp "$build_abs/bin/Velmocode.dll" "$build_abs/bin/epanet2.dll" "$layout/program/dlls/"
cp "$build_abs/bin/Velmocode.dll" "$layout/work/epanet2.dll"
(cd "$layout/work" && wine "$(winepath -w "$layout/program/velmo_host.exe")" \
  "$(winepath -w "$here/examples/hillside_si.inp")" "$(winepath -w "$layout/out")" \
  "$(winepath -w "$layout/program/dlls/Velmocode.dll")" </dev/null >"$layout/host.log" 2>&1) ||
  { tail -n 20 "$layout/host.log" >&2; echo "windows: epanet2.dll beside Velmocode.dll not used" >&2; exit 1; }
"$linux_build/bin/velmo_compare_results" "$compare/linux" "$layout/out"
t_end=$(seconds)

echo "windows target: build $((t_build - t0)) s, wine start $((t_wine - t_build)) s," \
  "ctest $((t_ctest - t_wine)) s, host comparison $((t_end - t_ctest)) s"
