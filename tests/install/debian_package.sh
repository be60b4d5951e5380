#!/usr/bin/env bash
# Builds the Debian package and checks its name, fields and files; as root
# it then installs it with dpkg, runs velmo --version and the example
# analysis from the installed files, and removes it again (dpkg -r, then
# --purge, so that dpkg keeps no record of it).
#
# It never leaves the machine worse off: it installs only when no package
# of that name is installed, no file of the package is already on the
# system, and every dependency is already installed (apt-get's simulation),
# so dpkg neither overwrites nor half-installs anything; whatever happens
# afterwards, an exit trap removes the package. Should the test be killed
# outright, the marker WORK.installed tells the next run that the installed
# package is its own, to be removed first.
# usage: debian_package.sh BUILD WORK VERSION CPACK   (exit 77: skipped)
set -euo pipefail
build=$1 work=$2 version=$3 cpack=$4
package=velmocode
marker=$work.installed

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }
step() { echo "-- $*"; }
installed_status() { dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true; }
# Known to dpkg in any state, also removed with its configuration kept (rc).
is_known() { case $(installed_status) in "" | un* | pn*) return 1 ;; *) return 0 ;; esac; }
# dpkg -r, then --purge: the package's postrm (ldconfig) keeps a removed
# package in the database until it is purged.
remove_and_purge() {
  case $(installed_status) in rc*) ;; *) dpkg -r "$package" || return 1 ;; esac
  dpkg --purge "$package"
}

command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null ||
  skip "no dpkg-deb and dpkg-shlibdeps (Debian's dpkg-dev) to build a Debian package"
rm -rf "$work"
mkdir -p "$work"
step "build the package"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$work/package/${package}_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/package")"

step "fields and files of $(basename "$deb")"
[ "$(dpkg-deb -f "$deb" Package)" = "$package" ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libc6 libstdc++6 libcairo2; do
  [[ ", $depends" == *", $dep "* || ", $depends," == *", $dep,"* ]] || fail "Depends lacks $dep: $depends"
done
# Paths, without the listing's mode, owner, size, date, time and link target.
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//; s/ -> .*//; s|^\./|/|; s|/$||' | grep . >"$work/files"
for f in /usr/bin/velmo "/usr/lib/libVelmocode.so.$version" /usr/lib/libVelmocode.so.0 /usr/lib/libVelmocode.so \
         /usr/lib/libepanet2.so /usr/include/velmocode.h /usr/lib/cmake/Velmocode/VelmocodeConfig.cmake \
         /usr/share/velmocode/examples/hillside_si.inp /usr/lib/pkgconfig/velmocode.pc; do
  grep -qxF "$f" "$work/files" || fail "the package lacks $f"
done

if [ "$(id -u)" -ne 0 ]; then
  skip "installing the package needs root (the package itself was built and checked)"
fi
command -v apt-get >/dev/null || skip "no apt-get to check the dependencies before installing"

if is_known; then
  if [ -f "$marker" ]; then
    step "removing the package a killed earlier run left installed"
    remove_and_purge >/dev/null || fail "cannot remove the package left by an earlier run"
    rm -f "$marker"
  else
    skip "$package is known to dpkg on this machine (status '$(installed_status)'); not touching it"
  fi
fi
while IFS= read -r f; do
  if [ ! -d "$f" ] && { [ -e "$f" ] || [ -L "$f" ]; }; then
    skip "$f is already on this machine; installing would overwrite it"
  fi
done <"$work/files"
simulation=$(apt-get install -s -qq "$deb" 2>&1) || fail "the dependencies cannot be met: $simulation"
others=$(printf '%s\n' "$simulation" | awk '$1 == "Inst" && $2 != "'"$package"'" {print $2}')
[ -z "$others" ] || fail "installing would need packages that are not installed: $others"

remove_package() {
  if is_known; then
    remove_and_purge >/dev/null 2>&1 || echo "could not remove $package: run dpkg --purge $package" >&2
  fi
  is_known || rm -f "$marker"
}
trap remove_package EXIT
trap 'exit 1' INT TERM HUP

step "dpkg -i"
touch "$marker"
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i failed"; }
[ "$(installed_status)" = "ii " ] || fail "the package is '$(installed_status)' after dpkg -i"

step "velmo from the installed files"
reported=$(/usr/bin/velmo --version)
[ "$reported" = "velmo $version" ] || fail "velmo --version says '$reported', expected 'velmo $version'"
out=$work/analysis
(cd "$work" && env -u LD_LIBRARY_PATH /usr/bin/velmo analyse /usr/share/velmocode/examples/hillside_si.inp \
  --out "$out" --stress pipe --analysis up-to --max-mag 3 --random 5 --seed 7 \
  --fail-start 6 --fail-duration 12 --required-pressure 20 >"$work/analysis.log" 2>&1) ||
  { tail -n 20 "$work/analysis.log"; fail "the example analysis failed"; }
for f in RESPONSECURVEDATA_Pressure.txt RESPONSECURVEDATA_Supply.txt ResponseCurve_Pressure.png; do
  [ -s "$out/$f" ] || fail "the example analysis wrote no $f"
done
if command -v pkg-config >/dev/null; then
  pc_version=$(env -u PKG_CONFIG_PATH pkg-config --modversion velmocode) || fail "pkg-config does not find velmocode"
  [ "$pc_version" = "$version" ] || fail "pkg-config says $pc_version"
fi

step "dpkg -r"
dpkg -r "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r failed"; }
case $(installed_status) in "" | rc*) ;; *) fail "the package is '$(installed_status)' after dpkg -r" ;; esac
dpkg --purge "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge failed"; }
is_known && fail "the package is '$(installed_status)' after dpkg --purge"
rm -f "$marker"
[ ! -e /usr/bin/velmo ] || fail "/usr/bin/velmo is still there after dpkg -r"
trap - EXIT
rm -rf "$work"
echo "the package installs, runs and removes cleanly"
