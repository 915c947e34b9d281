#!/usr/bin/env bash
# A text that TYPE and MORE show as written on any DOS screen: plain
# printable ASCII, every line ended by CR LF (the last one too), none longer
# than 79 columns, no TAB to be expanded differently by each viewer.
#
#   dos_text.sh FILE [NAME]
# NAME (default FILE) is how the failure messages call it.
set -euo pipefail
file=$1
name=${2:-$1}

LC_ALL=C awk -v name="$name" '
  BEGIN { RS = "\n"; failed = 0 }
  {
    line = $0
    if (substr(line, length(line), 1) != "\r") {
      printf "FAIL: %s line %d does not end in CR LF: %s\n", name, NR, line; failed = 1
    } else {
      line = substr(line, 1, length(line) - 1)
    }
    if (line ~ /[^ -~]/) {
      printf "FAIL: %s line %d holds a byte that is not printable ASCII: %s\n", name, NR, line; failed = 1
    }
    if (length(line) > 79) {
      printf "FAIL: %s line %d is %d columns wide: %s\n", name, NR, length(line), line; failed = 1
    }
  }
  END { exit failed }' "$file" || exit 1

if [ -s "$file" ] && [ "$(tail -c 1 "$file" | od -An -tx1 | tr -d ' ')" != "0a" ]; then
  echo "FAIL: $name does not end with CR LF"
  exit 1
fi
echo "$name: ASCII, CRLF, at most 79 columns"
