#!/usr/bin/env bash
# Makes the tests' own wine prefix, once: the first start of a prefix takes
# a while, every later start is quick.
#   wine_prefix.sh WINE PREFIX
set -euo pipefail
wine=$1 prefix=$2
if [ ! -f "$prefix/system.reg" ]; then
  rm -rf "$prefix"
  WINEPREFIX=$prefix WINEDEBUG=-all "$wine" wineboot -i >/dev/null 2>&1 || true
fi
WINEPREFIX=$prefix WINEDEBUG=-all "$wine" cmd /c exit 0
echo "wine prefix $prefix ready"
