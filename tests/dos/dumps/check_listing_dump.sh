#!/usr/bin/env bash
# KVRLIST's listing on a DOSBox machine and census-report's over a dump of
# that machine are the same, line for line from the vector line on (CRLF
# aside), owners included; and each handler's owner is the program name of
# the driver that installed it, low or in upper memory as the scenario put it.
#
#   check_listing_dump.sh SCENARIO.BAT PROGRAM_DIR CENSUS_REPORT DUMP NAME:PLACE...
#
# The scenario writes KVRLIST's listing to LIST.TXT (and any other LIST*.TXT,
# each of which must be the same listing) and the dump to DUMP; its lines
# "REM REPORT: options" give census-report its options (--vector 67).
# One NAME:PLACE per driver, in the order the scenario installs them: NAME
# is its program's name; PLACE is "low" or "high" (its headers lie below or
# above A000:0000), "lost" for one in upper memory past a damaged block (its
# owner is "-", and the listing says where the arena is damaged), "unnamed"
# for one in conventional memory that nothing names (its owner is "?"), "end" for
# the driver whose first header ends the walk (not listed: a signature it
# does not carry), or "off" for one on another vector.
set -euo pipefail
here=$(dirname "$0")
scenario=$1 programs=$2 report=$3 dump_name=$4
shift 4

kept=$(mktemp -d "${TMPDIR:-/tmp}/census-listing.XXXXXX")
trap 'rm -rf "$kept"' EXIT
CENSUS_DOS_KEEP=$kept bash "$here/../run_scenario.sh" "$scenario" "$programs"
fail() { echo "$*" >&2; exit 1; }

# shellcheck disable=SC2046  # the options are words
"$report" $(sed -n 's/^REM REPORT: //p' "$scenario" | tr -d '\r') "$kept/$dump_name" > "$kept/report.txt"
sed -n '/^vector /,$p' "$kept/report.txt" > "$kept/report_listing.txt"
[ -s "$kept/LIST.TXT" ] || fail "KVRLIST wrote no listing"
for list in "$kept"/LIST*.TXT; do
  listing=$(basename "$list")
  lines=$(wc -l < "$list")
  crlf_lines=$(grep -c $'\r$' "$list" || true)
  [ "$lines" -eq "$crlf_lines" ] || fail "$listing: $((lines - crlf_lines)) of its $lines lines do not end in CR LF"
  [ "$(tail -c 2 "$list" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$listing does not end with CR LF"
  if ! diff -u --label census-report --label "$listing" "$kept/report_listing.txt" <(tr -d '\r' < "$list"); then
    fail "KVRLIST ($listing) and census-report list this machine differently"
  fi
done

dos_status=$(tr -d '\r' < "$kept/RESULT.TXT" | sed -n 's/^STATUS //p' | head -n 1)
grep -q "^total [0-9]*, exit status $dos_status\$" "$kept/report_listing.txt" ||
  fail "the listing's status is not CENSUS.COM's $dos_status"

# The drivers' headers with their names and places, in chain order: each
# driver pushes itself in front, its own headers in the order it listed.
expected=$(tr -d '\r' < "$kept/HANDLERS.TXT" | awk -v drivers="$*" '
  BEGIN { count = split(drivers, driver, " ") }
  /^DRIVER$/ { n++; next }
  /^HANDLER / { lines[n] = lines[n] $2 " " driver[n] "\n" }
  END {
    if (n != count) { print "the scenario installed " n " drivers, not " count > "/dev/stderr"; exit 1 }
    for (i = n; i >= 1; i--) printf "%s", lines[i]
  }')
while read -r address driver; do
  name=${driver%%:*} place=${driver#*:}
  segment=$((16#${address%%:*}))
  case $place in
    low) [ "$segment" -lt $((16#A000)) ] || fail "$name's handler $address is not in conventional memory" ;;
    high) [ "$segment" -ge $((16#A000)) ] || fail "$name's handler $address is not in upper memory" ;;
    end) grep -q "^end: $address (owner [^)]*) does not carry the signature" "$kept/report_listing.txt" ||
           fail "the walk does not end at $name's handler $address" ;;
    lost) [ "$segment" -ge $((16#A000)) ] || fail "$name's handler $address is not in upper memory"
          grep -q '^arena: damaged at ' "$kept/report_listing.txt" || fail "the listing finds no damage" ;;
    unnamed) [ "$segment" -lt $((16#A000)) ] || fail "$name's handler $address is not in conventional memory" ;;
    off) ;;
    *) fail "not a place (low, high, lost, unnamed, end, off): $driver" ;;
  esac
done <<<"$expected"

# Every handler line, counted or beyond the end: its address and owner.
listed=$(grep -E '^ +[0-9]+  [0-9A-F]{4}:[0-9A-F]{4}  ' "$kept/report_listing.txt" | awk '{ print $2, $NF }')
wanted=$(grep -v ':\(end\|off\)$' <<<"$expected" | sed 's/ [^ ]*:lost$/ -/; s/ [^ ]*:unnamed$/ ?/; s/:[a-z]*$//')
if [ "$listed" != "$wanted" ]; then
  echo "the listing's handlers and owners are not the drivers' (expected, listed):" >&2
  diff <(echo "$wanted") <(echo "$listed") >&2 || true
  exit 1
fi
echo "KVRLIST ($(cd "$kept" && echo LIST*.TXT)) and census-report agree; $(wc -l <<<"$listed") handlers owned by the drivers that installed them"
cat "$kept/report_listing.txt"
