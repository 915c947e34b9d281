#!/usr/bin/env bash
# Each file in the FreeDOS zip is byte for byte the one the build made or
# the source it stands for: CENSUS.COM is the built program, not a stale or
# stripped copy, and every SOURCE/CENSUS file is its source unchanged.
#
#   zip_contents.sh ZIP ENTRY=FILE...
# An ENTRY whose FILE does not exist (KVRDUMP.COM before it is built) must
# be missing from the zip too.
set -euo pipefail
zip=$1
shift

failed=0
listing=$(unzip -Z1 "$zip")
for pair in "$@"; do
  entry=${pair%%=*}
  file=${pair#*=}
  if [ ! -e "$file" ]; then
    if grep -qxF -- "$entry" <<<"$listing"; then
      echo "FAIL: $entry is in the zip, but $file was never built"
      failed=1
    fi
    continue
  fi
  if ! cmp -s <(unzip -p "$zip" "$entry") "$file"; then
    echo "FAIL: $entry in the zip differs from $file"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "zip contents: $# files checked"
exit "$failed"
