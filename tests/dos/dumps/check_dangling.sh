#!/usr/bin/env bash
# A handler left dangling by a driver that ended without staying resident
# (KVRDRV ... X), under DOSBox: KVRLIST run next on the machine warns that
# the handler the vector holds lies in the memory DOS gave KVRLIST, and
# census-report over a dump KVRDUMP took in another run finds it in the
# memory DOS gave KVRDUMP, in text and in JSON.
#
#   check_dangling.sh LIST_SCENARIO DUMP_SCENARIO PROGRAM_DIR CENSUS_REPORT
set -euo pipefail
here=$(dirname "$0")
list_scenario=$1 dump_scenario=$2 programs=$3 report=$4

work=$(mktemp -d "${TMPDIR:-/tmp}/census-dangling.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# The handler the driver hooked, from its own list.
handler_of() {
  tr -d '\r' < "$1/HANDLERS.TXT" | sed -n 's/^HANDLER //p' | head -n 1
}

CENSUS_DOS_KEEP=$work/list bash "$here/../run_scenario.sh" "$list_scenario" "$programs"
handler=$(handler_of "$work/list")
[ -n "$handler" ] || fail "the driver listed no handler"
listing=$(tr -d '\r' < "$work/list/LIST.TXT")
grep -q "^vector 66h: entry 0000:0198 holds $handler\$" <<<"$listing" ||
  fail "the vector does not hold the driver's handler $handler:"$'\n'"$listing"
grep -q "^end: $handler (owner [^)]*) does not carry the signature" <<<"$listing" ||
  fail "the walk does not end at $handler:"$'\n'"$listing"
warning="warning: handler 0 at $handler lies in the memory DOS gave KVRLIST
  when it started:
  the program that hooked the vector ended without unhooking it."
[[ $listing == *"$warning"* ]] || fail "KVRLIST gives no warning for $handler:"$'\n'"$listing"
[ "$(tail -n 1 <<<"$listing")" = "total 0, exit status 0" ] || fail "KVRLIST's total is not 0:"$'\n'"$listing"
awk '/^warning:/ { w = 1 } /^total / { w = 0 } w && length > 79 { bad = 1 } END { exit bad }' <<<"$listing" ||
  fail "a line of the warning passes 79 columns"

CENSUS_DOS_KEEP=$work/dump bash "$here/../run_scenario.sh" "$dump_scenario" "$programs"
handler=$(handler_of "$work/dump")
text=$("$report" "$work/dump/KVRMEM.BIN")
[[ $text == *"warning: handler 0 at $handler lies in the memory DOS gave KVRDUMP"$'\n'"  when it started:"* ]] ||
  fail "census-report gives no warning for $handler:"$'\n'"$text"
json=$("$report" --json "$work/dump/KVRMEM.BIN")
[[ $json == *"\"findings\": [{\"kind\": \"lister\", \"handler\": 0, \"address\": \"$handler\", \"lister\": \"KVRDUMP\"}]"* ]] ||
  fail "census-report's JSON has no lister finding for $handler: $json"
echo "handler $handler: KVRLIST and census-report over KVRDUMP's dump both warn"
