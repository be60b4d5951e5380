#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the tree elsewhere and
# uses it from there as its users do: the library's files and SONAME, a
# small C program built against it through the CMake package and through
# pkg-config, and the velmo program with the example network.
# usage: install_consumer.sh BUILD WORK VERSION LIBDIR CMAKE GENERATOR C_COMPILER WITH_VELMO
set -euo pipefail
build=$1 work=$2 version=$3 libdir=$4 cmake=$5 generator=$6 cc=$7 with_velmo=$8
here=$(cd "$(dirname "$0")" && pwd)
# Nothing from the environment may point the loader at the build tree.
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }

rm -rf "$work"
mkdir -p "$work"
step "install into a temporary prefix"
"$cmake" --install "$build" --prefix "$work/staged" >"$work/install.log"
mv "$work/staged" "$work/prefix"  # relocatable: used from where it is moved to
prefix=$work/prefix
lib=$prefix/$libdir
network=$prefix/share/velmocode/examples/hillside_si.inp

step "installed files"
for f in include/velmocode.h include/toolkit_api.h "$libdir/libVelmocode.so" "$libdir/libepanet2.so" \
         "$libdir/pkgconfig/velmocode.pc" "$libdir/cmake/Velmocode/VelmocodeConfig.cmake" \
         share/velmocode/examples/hillside_si.inp share/velmocode/examples/lakeview_us.inp \
         share/doc/velmocode/README.md; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
major=${version%%.*}
[ -f "$lib/libVelmocode.so.$version" ] || fail "no libVelmocode.so.$version"
soname=$(readelf -d "$lib/libVelmocode.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libVelmocode.so.$major" ] || fail "SONAME is '$soname', expected libVelmocode.so.$major"
# No RPATH into the build tree, and no empty entry (the loader reads one as
# the working folder), in the installed files or the build's velmo.
while IFS= read -r file; do
  rpath=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
  [ -n "$rpath" ] || continue
  case "$rpath" in *"$build"*) fail "$file looks for libraries in the build tree: $rpath" ;; esac
  case ":$rpath:" in *::*) fail "$file has an empty RPATH entry (the working folder): '$rpath'" ;; esac
done < <(find "$prefix" -type f \( -name '*.so*' -o -path '*/bin/*' \); [ "$with_velmo" = 0 ] || echo "$build/bin/velmo")

step "CMake consumer (find_package(Velmocode))"
"$cmake" -S "$here/consumer" -B "$work/cmake-consumer" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$prefix" -DVELMO_EXPECTED_VERSION="$version" >"$work/cmake-consumer.log" ||
  { cat "$work/cmake-consumer.log"; fail "the consumer project does not configure"; }
found=$(sed -n 's/^Velmocode_DIR:PATH=//p' "$work/cmake-consumer/CMakeCache.txt")
[ "$found" = "$lib/cmake/Velmocode" ] || fail "find_package took $found, not the installed tree"
"$cmake" --build "$work/cmake-consumer" >>"$work/cmake-consumer.log" ||
  { cat "$work/cmake-consumer.log"; fail "the consumer project does not build"; }
(cd "$work" && "$work/cmake-consumer/consumer" "$network" "$work/cmake-consumer/report.txt")
(cd "$work" && "$work/cmake-consumer/engine_consumer" "$network" "$work/cmake-consumer/engine-report.txt")

step "pkg-config consumer"
export PKG_CONFIG_PATH=$lib/pkgconfig
pc_version=$(pkg-config --modversion velmocode)
[ "$pc_version" = "$version" ] || fail "pkg-config reports version $pc_version, expected $version"
pc_libdir=$(pkg-config --variable=libdir velmocode)
[ "$(cd "$pc_libdir" && pwd -P)" = "$(cd "$lib" && pwd -P)" ] || fail "pkg-config's libdir $pc_libdir is not $lib"
mkdir -p "$work/pkg-config-consumer"
# shellcheck disable=SC2046  # the flags are meant to split
"$cc" -std=c99 -Wall -Werror -o "$work/pkg-config-consumer/consumer" "$here/consumer/consumer.c" \
  $(pkg-config --cflags --libs velmocode) -Wl,-rpath,"$pc_libdir"
(cd "$work" && "$work/pkg-config-consumer/consumer" "$network" "$work/pkg-config-consumer/report.txt")
unset PKG_CONFIG_PATH

if [ "$with_velmo" = 1 ]; then
  step "velmo from the installed tree"
  reported=$("$prefix/bin/velmo" --version)
  [ "$reported" = "velmo $version" ] || fail "velmo --version says '$reported', expected 'velmo $version'"
  # A library of the engine's name on LD_LIBRARY_PATH, without a single
  # toolkit function: the installed engine must come first.
  mkdir -p "$work/decoy"
  "$cc" -shared -fPIC -o "$work/decoy/libepanet2.so" -x c /dev/null
  (cd "$work" && LD_LIBRARY_PATH=$work/decoy "$prefix/bin/velmo" test-run "$network" \
    --report "$work/test-run-report.txt") || fail "velmo did not take the installed engine before LD_LIBRARY_PATH"
  out=$work/analysis
  (cd "$work" && "$prefix/bin/velmo" analyse "$network" --out "$out" --stress pipe --analysis up-to \
    --max-mag 2 --random 2 --seed 7 --no-plots >"$work/analysis.log") ||
    { tail -n 20 "$work/analysis.log"; fail "velmo analyse failed from the installed tree"; }
  for f in toolkit-report.txt RESPONSECURVEDATA_Pressure.txt Statuses_P_Mag1Max.txt; do
    [ -s "$out/$f" ] || fail "the analysis wrote no $f"
  done
fi
rm -rf "$work"
echo "installed tree works from $prefix"
