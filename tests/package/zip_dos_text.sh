#!/usr/bin/env bash
# A text of the FreeDOS zip, as DOS shows it (see dos_text.sh).
#
#   zip_dos_text.sh ZIP ENTRY
set -euo pipefail
zip=$1
entry=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/census-text.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -p "$zip" "$entry" > "$work/text"
[ -s "$work/text" ] || { echo "FAIL: $entry is missing or empty in $zip"; exit 1; }
bash "$(dirname "$0")/dos_text.sh" "$work/text" "$entry"
