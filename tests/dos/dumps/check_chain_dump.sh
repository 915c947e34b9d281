#!/usr/bin/env bash
# A memory dump taken by KVRDUMP under DOSBox, read on the host: the host
# census over it gives the status CENSUS.COM gave on that machine, and
# census-report lists exactly the handlers the resident drivers reported
# (HANDLERS.TXT), in chain order, each owned by its driver's program.
#
#   check_chain_dump.sh SCENARIO.BAT PROGRAM_DIR CENSUS CENSUS_REPORT DUMP END
#
# DUMP is the file the scenario's KVRDUMP wrote on drive C:; END how the
# walk must end: "signature" or "loop" (back to the first handler).
set -euo pipefail
here=$(dirname "$0")
source "$here/../../support/keep_report_json.sh"
scenario=$1 programs=$2 census=$3 report=$4 dump_name=$5 end=$6

kept=$(mktemp -d "${TMPDIR:-/tmp}/census-dump.XXXXXX")
trap 'rm -rf "$kept"' EXIT
CENSUS_DOS_KEEP=$kept bash "$here/../run_scenario.sh" "$scenario" "$programs"

dump=$kept/$dump_name
size=$(stat -c %s "$dump")
[ "$size" -eq 1114096 ] || { echo "the dump holds $size bytes, not 1114096" >&2; exit 1; }

dos_status=$(tr -d '\r' < "$kept/RESULT.TXT" | sed -n 's/^STATUS //p' | head -n 1)
host_status=0
KVR_MEMORY_IMAGE=$dump "$census" || host_status=$?
echo "CENSUS.COM: $dos_status, host census over the dump: $host_status"
[ "$host_status" = "$dos_status" ] || { echo "the host census disagrees with CENSUS.COM" >&2; exit 1; }

# Each driver pushes itself in front of the chain: the chain runs through
# the drivers from the last installed to the first, each driver's headers
# in the order it listed them.
expected=$(tr -d '\r' < "$kept/HANDLERS.TXT" |
  awk '/^DRIVER$/ { n++; next } /^HANDLER / { lines[n] = lines[n] $2 "\n" }
       END { for (i = n; i >= 1; i--) printf "%s", lines[i] }')
json=$("$report" --json "$dump")
keep_report_json "$json"
listed=$(sed 's/], "end": .*//' <<<"$json" | grep -o '"address": "[0-9A-F]*:[0-9A-F]*", "linear"' | cut -d'"' -f4)
if [ "$listed" != "$expected" ]; then
  echo "census-report lists other handlers than the drivers reported" >&2
  diff <(echo "$expected") <(echo "$listed") >&2 || true
  exit 1
fi
grep -q "\"status\": $dos_status, \"arena\": " <<<"$json" || { echo "census-report's status is not $dos_status: $json" >&2; exit 1; }
# Every handler lies in the memory of the KVRDRV that installed it, which
# DOS names in its memory block.
owners=$(sed 's/], "end": .*//' <<<"$json" | grep -o '"owner": [^,}]*' | sort -u)
[ "$owners" = '"owner": "KVRDRV"' ] || { echo "census-report names other owners than KVRDRV: $owners" >&2; exit 1; }
case $end in
  loop) end_pattern='"end": {"reason": "loop", "address": "[0-9A-F:]*", "owner": [^,]*, "owner_kind": "[a-z_]*", "wrapped": false, "index": 0}' ;;
  *) end_pattern='"end": {"reason": "signature", ' ;;
esac
grep -q "$end_pattern" <<<"$json" || { echo "the walk does not end as $end: $json" >&2; exit 1; }
echo "census-report lists the $(wc -l <<<"$listed") handlers the drivers reported, in chain order"
"$report" "$dump"
