#!/usr/bin/env bash
# The FreeDOS zip holds exactly its layout, and nothing else: the LSM, the
# programs, the two texts and the DOS sources, all under 8.3 upper-case
# names, with a directory entry only where a file lies below it.
#
#   zip_layout.sh ZIP KVRDUMP_COM SOURCE_NAME...
# KVRDUMP_COM is the built dump program's path: the zip carries it exactly
# when it was built.
set -euo pipefail
zip=$1
kvrdump=$2
shift 2

expected=(APPINFO/CENSUS.LSM BIN/CENSUS.COM DOC/CENSUS/CENSUS.TXT DOC/CENSUS/LICENSE.TXT)
[ -e "$kvrdump" ] && expected+=(BIN/KVRDUMP.COM)
for source in "$@"; do expected+=("SOURCE/CENSUS/$source"); done
[ "$#" -gt 0 ] || { echo "FAIL: no DOS source is packaged"; exit 1; }

failed=0
mapfile -t entries < <(unzip -Z1 "$zip")

files=()
for entry in "${entries[@]}"; do
  case $entry in
    */) ;;
    *) files+=("$entry") ;;
  esac
  # Every part of the path is a DOS name: 1-8 characters, a dot and 1-3
  # more, upper case, no characters DOS refuses.
  IFS=/ read -r -a parts <<<"${entry%/}"
  for part in "${parts[@]}"; do
    if ! [[ $part =~ ^[A-Z0-9_~!#$%\&\'\(\)@^\`{}-]{1,8}(\.[A-Z0-9_~!#$%\&\'\(\)@^\`{}-]{1,3})?$ ]]; then
      echo "FAIL: '$entry': '$part' is not an 8.3 upper-case DOS name"
      failed=1
    fi
  done
done

diff_out=$(diff <(printf '%s\n' "${expected[@]}" | sort) <(printf '%s\n' "${files[@]}" | sort)) || {
  echo "FAIL: the zip's files differ from the FreeDOS layout (< expected, > in the zip):"
  echo "$diff_out"
  failed=1
}

# Directory entries: only the folders that hold the files above.
dirs=()
for file in "${expected[@]}"; do
  path=$file
  while [[ $path == */* ]]; do
    path=${path%/*}
    dirs+=("$path/")
  done
done
for entry in "${entries[@]}"; do
  [[ $entry == */ ]] || continue
  if ! printf '%s\n' "${dirs[@]}" | grep -qxF -- "$entry"; then
    echo "FAIL: directory entry '$entry' holds none of the package's files"
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "zip layout: ${#files[@]} files, as expected"
exit "$failed"
