#!/usr/bin/env bash
# A memory dump taken by another tool: QEMU's monitor command pmemsave on a
# PC that has booted only its BIOS (no disk).  census-report reads it, shows
# the service vector's entry and where the walk ended, and agrees with the
# host census.  Exits 77 (skipped) when qemu-system-i386 is not installed.
#
#   check_pmemsave_dump.sh CENSUS CENSUS_REPORT
set -euo pipefail
source "$(dirname "$0")/../support/keep_report_json.sh"
census=$1 report=$2

qemu=$(command -v qemu-system-i386) || { echo "qemu-system-i386 is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/census-qemu.XXXXXX")
trap 'rm -rf "$work"' EXIT
dump=$work/pmem.bin

# The monitor reads commands from the pipe; the BIOS needs a moment to fill
# the vector table, and pmemsave a moment to write; each wait is bounded.
monitor_commands() {
  sleep 1
  echo "pmemsave 0 0x110000 \"$dump\""
  for _ in $(seq 1 100); do
    [ "$(stat -c %s "$dump" 2>/dev/null || echo 0)" -eq $((0x110000)) ] && break
    sleep 0.1
  done
  echo quit
}
status=0
monitor_commands | timeout --kill-after=5 30 "$qemu" -nodefaults -machine pc -accel tcg -m 16 \
  -display none -serial none -parallel none -monitor stdio >"$work/qemu.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "qemu ended with status $status (124: timed out)" >&2
  cat "$work/qemu.log" >&2
  exit 1
fi
size=$(stat -c %s "$dump" 2>/dev/null || echo 0)
[ "$size" -eq $((0x110000)) ] || { echo "pmemsave wrote $size bytes" >&2; exit 1; }

text=$("$report" "$dump")
echo "$text"
grep -q '^vector 66h: entry 0000:0198 holds [0-9A-F]\{4\}:[0-9A-F]\{4\}$' <<<"$text" ||
  { echo "the report does not show the vector's entry" >&2; exit 1; }
grep -q '^end: ' <<<"$text" || { echo "the report does not say where the walk ended" >&2; exit 1; }

host_status=0
KVR_MEMORY_IMAGE=$dump "$census" || host_status=$?
grep -q "^total [0-9]*, exit status $host_status\$" <<<"$text" ||
  { echo "the report's status is not the census's $host_status" >&2; exit 1; }

# The dump is the BIOS's machine, not blank memory: the timer's vector (8)
# points into the BIOS, which the report shows as the chain's end.
timer=$("$report" --json --vector 8 "$dump")
keep_report_json "$timer"
echo "$timer"
grep -q '"entry": "0000:0020", "handlers": \[\], "end": {"reason": "signature", "address": "F000:' <<<"$timer" ||
  { echo "vector 8 does not lead into the BIOS" >&2; exit 1; }
