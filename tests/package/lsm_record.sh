#!/usr/bin/env bash
# APPINFO/CENSUS.LSM, as the FreeDOS package tools read it: a Begin3 ... End
# record of CRLF lines holding every field they show, each once and filled
# in, and the version this build makes.
#
#   lsm_record.sh ZIP VERSION
set -euo pipefail
zip=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/census-lsm.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -p "$zip" APPINFO/CENSUS.LSM > "$work/lsm"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

bash "$(dirname "$0")/dos_text.sh" "$work/lsm" APPINFO/CENSUS.LSM || failed=1
tr -d '\r' < "$work/lsm" > "$work/text"

[ "$(head -n 1 "$work/text")" = "Begin3" ] || fail "first line is '$(head -n 1 "$work/text")', not Begin3"
[ "$(tail -n 1 "$work/text")" = "End" ] || fail "last line is '$(tail -n 1 "$work/text")', not End"

fields=(Title Version Entered-date Description Keywords Author Maintained-by Platforms Copying-policy)
for field in "${fields[@]}"; do
  count=$(grep -c "^$field:" "$work/text" || true)
  [ "$count" -eq 1 ] || { fail "field $field appears $count times"; continue; }
  value=$(sed -n "s/^$field:[[:space:]]*//p" "$work/text")
  [ -n "$value" ] || fail "field $field is empty"
done

while IFS='|' read -r field want; do
  got=$(sed -n "s/^$field:[[:space:]]*//p" "$work/text")
  [ "$got" = "$want" ] || fail "$field is '$got', expected '$want'"
done <<EOF_TABLE
Title|census
Version|$version
Platforms|DOS
Copying-policy|MIT
EOF_TABLE

date=$(sed -n 's/^Entered-date:[[:space:]]*//p' "$work/text")
[[ $date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "Entered-date '$date' is not YYYY-MM-DD"
if grep -q '@' "$work/text"; then fail "the record holds an e-mail address or an unfilled @VARIABLE@"; fi

[ "$failed" -eq 0 ] && echo "LSM record: every field, CRLF lines"
exit "$failed"
