#!/usr/bin/env bash
# Installs what is needed on a fresh Debian machine.
#   setup.sh base   the build: the Debian packages in scripts/packages.txt
#   setup.sh test   (the default) the build and the tests: also those in
#                   scripts/packages_test.txt and the pinned npm packages of
#                   the reference test (tests/reference, epanet-js from its
#                   lock file)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
set_name=${1:-test}
case $set_name in
  base) lists=("$here/scripts/packages.txt") ;;
  test) lists=("$here/scripts/packages.txt" "$here/scripts/packages_test.txt") ;;
  *) echo "usage: setup.sh [base|test]" >&2; exit 2 ;;
esac

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi

mapfile -t wanted < <(cat "${lists[@]}" | grep -v '^\s*#' | awk 'NF {print $1}')
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && continue
  # A command of the same name already on PATH counts as installed: e.g. npm
  # comes inside NodeSource's nodejs, which conflicts with Debian's npm.
  command -v "$p" >/dev/null 2>&1 && continue
  missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  # Packages of another architecture (wine32:i386, which runs the 32-bit
  # Windows tests) need that architecture known before the update.
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      $sudo_cmd dpkg --add-architecture "$arch"
    fi
  done
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$set_name" = test ] && [ -f "$here/tests/reference/package-lock.json" ]; then
  (cd "$here/tests/reference" && npm ci --no-audit --no-fund --loglevel=error)
fi
