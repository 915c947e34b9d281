#!/usr/bin/env bash
# The dumps a QEMU user takes of one machine, read by both host programs.
# A PC boots the tests' own boot sector, which installs two drivers (200 and
# 100 units) on INT 66h; its monitor then saves the memory with pmemsave,
# with memsave (virtual addresses, which in real mode without paging are
# the linear ones), with dump-guest-memory (an ELF core; with a VGA card, A0000h-BFFFFh is
# left out), with dump-guest-memory -z (kdump, refused) and as a migration
# stream (refused).  The PC runs once with its default devices (VGA) and
# once with -nodefaults.  Every memory dump, and gzip of each, gives the
# census 44 and the same listing; the others are refused by name.
# Exits 77 (skipped) when qemu-system-i386 is not installed.
#
#   check_two_drivers.sh CENSUS CENSUS_REPORT BOOT_SECTOR_IMAGE
set -euo pipefail
source "$(dirname "$0")/../support/keep_report_json.sh"
census=$1 report=$2 boot=$3

qemu=$(command -v qemu-system-i386) || { echo "qemu-system-i386 is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/census-qemu.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# Waits (at most 20 s) until the file exists and has stopped growing.
settled() {
  local previous=-1 size
  for _ in $(seq 1 100); do
    size=$(stat -c %s "$1" 2>/dev/null || echo -1)
    [ "$size" -gt 0 ] && [ "$size" -eq "$previous" ] && return 0
    previous=$size
    sleep 0.2
  done
  return 1
}

# Boots the PC with the extra options given, takes every dump as NAME.*.
take_dumps() {
  local name=$1
  shift
  local debug=$work/$name.debug
  monitor_commands() {
    for _ in $(seq 1 200); do
      grep -q K "$debug" 2>/dev/null && break
      sleep 0.1
    done
    grep -q K "$debug" 2>/dev/null || echo "the boot sector did not finish" >&2
    echo "pmemsave 0 0x110000 \"$work/$name.pmem\""
    echo "memsave 0 0x110000 \"$work/$name.mem\""
    echo "dump-guest-memory \"$work/$name.elf\""
    echo "dump-guest-memory -z \"$work/$name.kdump\""
    echo "migrate \"exec:cat > $work/$name.migration\""
    settled "$work/$name.migration" || true
    echo quit
  }
  local status=0
  cp "$boot" "$work/$name.disk"
  truncate -s 64K "$work/$name.disk"
  monitor_commands | timeout --kill-after=5 60 "$qemu" "$@" -machine pc -accel tcg -m 16 -display none \
    -drive "file=$work/$name.disk,format=raw,if=ide" -debugcon "file:$debug" -monitor stdio \
    >"$work/$name.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$work/$name.log" >&2; fail "qemu ($name) ended with status $status (124: timed out)"; }
  grep -q K "$debug" || fail "the boot sector did not finish ($name)"
}
take_dumps vga
take_dumps bare -nodefaults

# The machine with the VGA card really has the hole this is about.
if command -v readelf >/dev/null; then
  readelf -lW "$work/vga.elf" | grep -q ' LOAD .* 0x0*c0000 ' || fail "no segment starts at C0000h in the VGA dump"
fi

# The listing from the vector line on: the heading (folded where the name is
# long) names the image.
listing() { "$report" "$@" | sed -n '/^vector /,$p'; }
handlers() {
  local json
  json=$("$report" --json "$@")
  keep_report_json "$json"
  grep -o '"handlers": \[[^]]*\]' <<<"$json"
}

expected_text=$(listing "$work/vga.pmem")
expected_handlers=$(handlers "$work/vga.pmem")
echo "$expected_text"
grep -q '^      0  1A2B:0100  01A3B0    200    200' <<<"$expected_text" || fail "the first driver is not listed"
grep -q '^      1  4D3C:0200  04D5C0    100    300' <<<"$expected_text" || fail "the second driver is not listed"
grep -q '^total 300, exit status 44$' <<<"$expected_text" || fail "the total is not 300"

for name in vga bare; do
  for kind in pmem mem elf; do
    dump=$work/$name.$kind
    gzip -c "$dump" >"$dump.gz"
    for image in "$dump" "$dump.gz"; do
      status=0
      KVR_MEMORY_IMAGE=$image "$census" || status=$?
      [ "$status" -eq 44 ] || fail "census over $(basename "$image"): status $status, not 44"
      [ "$(listing "$image")" = "$expected_text" ] || fail "census-report over $(basename "$image") lists otherwise"
      [ "$(handlers "$image")" = "$expected_handlers" ] ||
        fail "census-report --json over $(basename "$image") lists other handlers"
      echo "$(basename "$image"): census 44, the same listing"
    done
  done
  for refused in "migration:QEMU migration stream" "kdump:kdump"; do
    dump=$work/$name.${refused%%:*} says=${refused#*:}
    [ -s "$dump" ] || fail "QEMU wrote no $(basename "$dump")"
    status=0
    KVR_MEMORY_IMAGE=$dump "$census" 2>"$work/err" || status=$?
    [ "$status" -eq 121 ] || fail "census over $(basename "$dump"): status $status, not 121"
    grep -q "$says" "$work/err" || fail "census over $(basename "$dump") does not name it: $(cat "$work/err")"
    status=0
    "$report" "$dump" >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "census-report over $(basename "$dump"): status $status, not 1"
    grep -q "$says" "$work/err" || fail "census-report over $(basename "$dump") does not name it: $(cat "$work/err")"
    echo "$(basename "$dump"): refused: $(cat "$work/err")"
  done
done
