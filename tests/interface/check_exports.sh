#!/usr/bin/env bash
# Compares the dynamic symbols that a shared library defines with a list of
# names (lines starting with # are comments).
set -euo pipefail
lib=$1 expected=$2
# Template instances of the C++ runtime may be visible; any name of ours
# (C, or C++ in namespace velmo) counts.
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TWDBR]$/ {print $3}' |
  awk '!/^_/ || /velmo/' | sort)
if ! diff <(grep -v '^#' "$expected" | awk 'NF' | sort) <(echo "$actual"); then
  echo "exports of $lib differ from $expected (expected < > actual)" >&2
  exit 1
fi
echo "exports of $(basename "$lib") OK"
