#!/usr/bin/env bash
# Before and after loading a driver that links past the old head, on a real
# DOS under DOSBox: KVRDUMP takes a dump before and one after, CENSUS.COM
# counts on each machine, and census-report --compare names the handler cut
# off, with its units, and gives CENSUS.COM's two counts as its totals.
#
#   check_compare_dump.sh SCENARIO.BAT PROGRAM_DIR CENSUS_REPORT
set -euo pipefail
here=$(dirname "$0")
scenario=$1 programs=$2 report=$3
source "$here/../../support/keep_report_json.sh"

kept=$(mktemp -d "${TMPDIR:-/tmp}/census-compare.XXXXXX")
trap 'rm -rf "$kept"' EXIT
CENSUS_DOS_KEEP=$kept bash "$here/../run_scenario.sh" "$scenario" "$programs"

mapfile -t statuses < <(tr -d '\r' < "$kept/RESULT.TXT" | sed -n 's/^STATUS //p')
# The handler of each driver, in the order they were loaded.
mapfile -t handlers < <(tr -d '\r' < "$kept/HANDLERS.TXT" | sed -n 's/^HANDLER //p')
[ "${#statuses[@]}" -eq 2 ] && [ "${#handlers[@]}" -eq 3 ] ||
  { echo "expected two counts and three drivers' handlers: ${statuses[*]} / ${handlers[*]}" >&2; exit 1; }
echo "CENSUS.COM before: ${statuses[0]}, after: ${statuses[1]}"

failed=0
text=$("$report" --compare "$kept/BEFORE.BIN" "$kept/AFTER.BIN")
echo "$text"
# A line longer than 79 columns goes on, folded, on lines indented by four.
text=$(awk '/^    / { line = line " " substr($0, 5); next } NR > 1 { print line } { line = $0 } END { print line }' <<<"$text")
want="verdict: KVRDRV at ${handlers[2]} with 100 units is added at the head, but it links to ${handlers[0]}, not to ${handlers[1]}, which held the vector before: KVRDRV at ${handlers[1]} with 20 units, still in memory, is no longer reached"
grep -qxF "$want" <<<"$text" || { echo "the verdict is not: $want" >&2; failed=1; }
for want in "total ${statuses[0]} before, ${statuses[1]} after (+80)" \
            "exit status ${statuses[0]} before, ${statuses[1]} after"; do
  grep -qxF "$want" <<<"$text" || { echo "the totals are not CENSUS.COM's counts: $want" >&2; failed=1; }
done

json=$("$report" --json --compare "$kept/BEFORE.BIN" "$kept/AFTER.BIN")
keep_report_json "$json"
changes=$(grep -o '"change": "[a-z]*"' <<<"$json" | cut -d'"' -f4 | paste -sd' ')
[ "$changes" = "added gone kept" ] || { echo "the change list is '$changes', not 'added gone kept'" >&2; failed=1; }
want="\"total\": {\"before\": ${statuses[0]}, \"after\": ${statuses[1]}, \"difference\": 80}"
grep -qF "$want" <<<"$json" || { echo "the JSON totals are not $want: $json" >&2; failed=1; }
grep -qF '"kind": "cut"' <<<"$json" || { echo "the JSON verdict names no cut: $json" >&2; failed=1; }
exit "$failed"
