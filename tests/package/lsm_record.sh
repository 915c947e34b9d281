#!/usr/bin/env bash
# APPINFO/CENSUS.LSM, as the FreeDOS package tools read it: a Begin3 ... End
# record of CRLF lines holding every field of the LSM template in its order,
# each once and filled in, with the version, the release date and the sites
# this build was configured with.
#
#   lsm_record.sh ZIP VERSION RELEASE_DATE PRIMARY_SITE ALTERNATE_SITE
set -euo pipefail
zip=$1
version=$2
release_date=$3
primary_site=$4
alternate_site=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/census-lsm.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -p "$zip" APPINFO/CENSUS.LSM > "$work/lsm"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

bash "$(dirname "$0")/dos_text.sh" "$work/lsm" APPINFO/CENSUS.LSM || failed=1
tr -d '\r' < "$work/lsm" > "$work/text"

[ "$(head -n 1 "$work/text")" = "Begin3" ] || fail "first line is '$(head -n 1 "$work/text")', not Begin3"
[ "$(tail -n 1 "$work/text")" = "End" ] || fail "last line is '$(tail -n 1 "$work/text")', not End"

fields=(Title Version Entered-date Description Summary Keywords Author Maintained-by
        Primary-site Alternate-site Original-site Platforms Copying-policy)
for field in "${fields[@]}"; do
  count=$(grep -c "^$field:" "$work/text" || true)
  [ "$count" -eq 1 ] || { fail "field $field appears $count times"; continue; }
  value=$(sed -n "s/^$field:[[:space:]]*//p" "$work/text")
  [ -n "$value" ] || fail "field $field is empty"
done
# The fields in the template's order, and no other: a line is a field or
# continues the one before it (leading white space).
order=$(sed -n 's/^\([A-Za-z-]*\):.*/\1/p' "$work/text" | paste -sd' ')
[ "$order" = "${fields[*]}" ] || fail "the fields run '$order', not '${fields[*]}'"
if grep -vqE '^(Begin3|End|[A-Za-z-]+:.*|[[:space:]]+[^[:space:]].*)$' "$work/text"; then
  fail "lines that are no field: $(grep -vE '^(Begin3|End|[A-Za-z-]+:.*|[[:space:]]+[^[:space:]].*)$' "$work/text" | paste -sd'|')"
fi

while IFS='|' read -r field want; do
  got=$(sed -n "s/^$field:[[:space:]]*//p" "$work/text")
  [ "$got" = "$want" ] || fail "$field is '$got', expected '$want'"
done <<EOF_TABLE
Title|census
Version|$version
Entered-date|$release_date
Primary-site|$primary_site
Alternate-site|$alternate_site
Original-site|$primary_site
Copying-policy|MIT
EOF_TABLE

platforms=$(sed -n 's/^Platforms:[[:space:]]*//p' "$work/text")
[[ $platforms == DOS* ]] || fail "Platforms is '$platforms', not DOS first"
[[ $release_date =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "Entered-date '$release_date' is not YYYY-MM-DD"
for site in "$primary_site" "$alternate_site"; do
  [[ $site =~ ^(https?|ftp)://[^[:space:]]+$ ]] || fail "'$site' is not the address of a site"
done
if grep -q '@' "$work/text"; then fail "the record holds an e-mail address or an unfilled @VARIABLE@"; fi

[ "$failed" -eq 0 ] && echo "LSM record: every field, CRLF lines"
exit "$failed"
