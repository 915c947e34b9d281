#!/usr/bin/env bash
# The FreeDOS zip is named as FreeDOS names packages and holds exactly its
# layout, and nothing else: the LSM, the programs, the two texts and the
# sources' SOURCES.ZIP, all under 8.3 upper-case names, with a directory
# entry only where a file lies below it.
#
#   zip_layout.sh ZIP ENTRY=FILE...
# ENTRY=FILE as for zip_contents.sh: the zip holds each ENTRY, and
# SOURCE/CENSUS/SOURCES.ZIP besides.
set -euo pipefail
zip=$1
shift

failed=0
# A package name is 1 to 8 characters of a-z, 0-9 and _, then .ZIP; this
# one is the program's name.
[ "$(basename "$zip")" = CENSUS.ZIP ] || { echo "FAIL: the package is $(basename "$zip"), not CENSUS.ZIP"; failed=1; }

expected=(SOURCE/CENSUS/SOURCES.ZIP)
for pair in "$@"; do expected+=("${pair%%=*}"); done
[ "$#" -gt 0 ] || { echo "FAIL: no entry is expected"; exit 1; }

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
  if ! grep -qxF -- "$entry" < <(printf '%s\n' "${dirs[@]}"); then
    echo "FAIL: directory entry '$entry' holds none of the package's files"
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "zip layout: ${#files[@]} files, as expected"
exit "$failed"
