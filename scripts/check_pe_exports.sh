#!/usr/bin/env bash
# Checks that a 32-bit Windows DLL exports exactly the names of a list
# (lines starting with # are comments), undecorated, and imports nothing but
# system DLLs (the runtimes are linked in whole).
#   check_pe_exports.sh <dll> <expected-names file> [objdump]
set -euo pipefail
dll=$1 expected=$2 objdump=${3:-i686-w64-mingw32-objdump}

actual=$("$objdump" -p "$dll" |
  awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {print $NF} t && /^[ \t]*$/ {t=0}' | sort)
if ! diff <(grep -v '^#' "$expected" | awk 'NF' | sort) <(echo "$actual"); then
  echo "export check failed for $dll (expected < > actual)" >&2
  exit 1
fi
echo "exports of $(basename "$dll") OK ($(echo "$actual" | wc -l) names)"

foreign=$("$objdump" -p "$dll" | awk '/DLL Name:/ {print $3}' |
  grep -Eiv '^(kernel32|user32|msvcrt|advapi32|ws2_32|shell32|ole32|gdi32)\.dll$' || true)
if [ -n "$foreign" ]; then
  echo "$(basename "$dll") imports non-system DLLs: $foreign" >&2
  exit 1
fi
