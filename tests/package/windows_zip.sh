#!/usr/bin/env bash
# census-win64.zip holds exactly the two Windows programs as the Windows
# build made them, README.TXT and LICENSE.TXT as Windows text (ASCII, CRLF,
# at most 79 columns; the licence the project's), and the report's schema
# without a "$id" (it has no fixed place on Windows) but otherwise the
# project's; every entry dated by the release day.
#
#   windows_zip.sh ZIP CENSUS_EXE CENSUS_REPORT_EXE LICENSE SCHEMA RELEASE_DATE
set -euo pipefail
zip=$1 census_exe=$2 report_exe=$3 license=$4 schema=$5 release_date=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

listing=$(unzip -Z1 "$zip" | sort | paste -sd' ')
wanted="LICENSE.TXT README.TXT census-report.exe census-report.schema.json census.exe"
[ "$listing" = "$wanted" ] || fail "the zip holds '$listing', not '$wanted'"
unzip -q "$zip" -d "$work"
cmp -s "$work/census.exe" "$census_exe" || fail "census.exe is not the one built"
cmp -s "$work/census-report.exe" "$report_exe" || fail "census-report.exe is not the one built"
for text in README.TXT LICENSE.TXT; do
  file="$work/$text"
  [ -f "$file" ] || continue
  LC_ALL=C grep -q $'[^\t\r -~]' "$file" && fail "$text holds bytes that are not printable ASCII"
  [ "$(grep -c $'\r$' "$file")" = "$(wc -l <"$file")" ] || fail "$text has lines that do not end in CR LF"
  long=$(tr -d '\r' <"$file" | awk 'length($0) > 79 { print NR }' | head -1)
  [ -z "$long" ] || fail "$text line $long is longer than 79 columns"
done
cmp -s <(tr -d '\r' <"$work/LICENSE.TXT") "$license" || fail "LICENSE.TXT is not the project's licence"
grep -q '"\$id"' "$work/census-report.schema.json" && fail "the schema keeps a \$id"
cmp -s <(grep -v '^ *"\$id": ' "$schema") "$work/census-report.schema.json" ||
  fail "the schema differs from the project's beyond its \$id"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$work/census-report.schema.json" ||
  fail "the schema is not JSON"
day=$(date -u -d "$release_date" +%Y%m%d)
while read -r stamp; do
  [ "$stamp" = "${day}.000000" ] || fail "an entry is dated $stamp, not the release day $release_date"
done < <(unzip -Z -T "$zip" | awk '$1 ~ /^-/ { print $(NF-1) }')
[ "$failed" -eq 0 ] && echo "census-win64.zip: $wanted as they should be"
exit "$failed"
