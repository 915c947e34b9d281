#!/usr/bin/env bash
# Dumps of PCs whose DOS programs do not see physical memory as it stands,
# read by both host programs.  Each PC boots a boot sector of the tests' own
# and its QEMU monitor then takes the dumps named below.
#   - V86 mode with paging (as under EMM386): the V86 task sees 33 units at
#     D000:0000 from physical 200000h.  memsave and dump-guest-memory -p (and
#     its gzip) give 33, the core saying V86 mode with paging; the physical
#     dump-guest-memory is refused by name; pmemsave is physical memory,
#     which holds no header there (0).
#   - A20 on and A20 off, a header of 77 units at FFFF:0810 in the HMA, one of
#     11 where that wraps to with A20 off.  A 1 MiB pmemsave is read wrapped
#     (11), the longer pmemsave from the dump (77), memsave as the CPU reads
#     (77, or 11 with A20 off: its 64 KiB past 1 MiB repeat the first, and are
#     read wrapped); the report's beyond_1mib and a20 members and note say
#     which way each was read.
# Exits 77 (skipped) when qemu-system-i386 is not installed.
#
#   check_dos_views.sh CENSUS CENSUS_REPORT V86_PAGING_IMAGE A20_ON_IMAGE A20_OFF_IMAGE
set -euo pipefail
source "$(dirname "$0")/../support/keep_report_json.sh"
census=$1 report=$2 v86=$3 a20_on=$4 a20_off=$5

qemu=$(command -v qemu-system-i386) || { echo "qemu-system-i386 is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/census-qemu.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

# Boots BOOT_SECTOR as NAME; once it has written "K", gives the monitor the
# commands that follow, each with FILE made $work/NAME.SUFFIX (SUFFIX:COMMAND).
boot_and_dump() {
  local name=$1 boot=$2
  shift 2
  local debug=$work/$name.debug
  cp "$boot" "$work/$name.disk"
  truncate -s 64K "$work/$name.disk"
  local status=0
  {
    for _ in $(seq 1 200); do
      grep -q K "$debug" 2>/dev/null && break
      sleep 0.1
    done
    for dump in "$@"; do echo "${dump#*:}" | sed "s|FILE|\"$work/$name.${dump%%:*}\"|"; done
    sleep 2
    echo quit
  } | timeout --kill-after=5 60 "$qemu" -machine pc -accel tcg -m 16 -display none \
    -drive "file=$work/$name.disk,format=raw,if=ide" -debugcon "file:$debug" -monitor stdio \
    >"$work/$name.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$work/$name.log" >&2; fail "qemu ($name) ended with status $status (124: timed out)"; }
  grep -q K "$debug" || fail "the boot sector did not finish ($name)"
  for dump in "$@"; do [ -s "$work/$name.${dump%%:*}" ] || fail "QEMU wrote no $name.${dump%%:*}"; done
}

# The census's status over DUMP is STATUS; the report's JSON holds WORDS.
expect() {
  local dump=$work/$1 status=$2 words=$3 got=0
  KVR_MEMORY_IMAGE=$dump "$census" 2>"$work/err" || got=$?
  [ "$got" -eq "$status" ] || fail "census over $1: status $got, not $status: $(cat "$work/err")"
  local json
  json=$("$report" --json "$dump")
  keep_report_json "$json"
  grep -qF -- "$words" <<<"$json" || fail "census-report over $1 does not say $words: $json"
  echo "$1: census $status, $words"
}

boot_and_dump v86 "$v86" "pmem:pmemsave 0 0x110000 FILE" "mem:memsave 0 0x110000 FILE" \
  "elf:dump-guest-memory FILE" "pelf:dump-guest-memory -p FILE"
gzip -c "$work/v86.pelf" >"$work/v86.pelf.gz"
expect v86.mem 33 '"beyond_1mib": null, "a20": null, "upper_memory": null, "dump_vector": null, "vector": 102, "entry": "0000:0198", "handlers": [{"address": "D000:0000"'
expect v86.pelf 33 '"cpu": {"mode": "v86", "paging": true}'
expect v86.pelf.gz 33 '"format": "gzip, ELF64 core", "cpu": {"mode": "v86", "paging": true}'
expect v86.pmem 0 '"end": {"reason": "signature", "address": "D000:0000"'
text=$("$report" "$work/v86.pelf")
# (the CPU folded onto a line of its own where the name leaves it no room)
sed -n '1,/^vector /p' <<<"$text" | tr -s '\n ' '  ' | grep -q '^image: .*v86.pelf (ELF64 core; CPU in V86 mode, paging on) ' ||
  fail "the report's heading does not name the CPU's mode: $text"
says="the PC had paging on, as under a memory manager such as EMM386"
status=0
KVR_MEMORY_IMAGE=$work/v86.elf "$census" 2>"$work/err" || status=$?
[ "$status" -eq 121 ] && grep -q "$says" "$work/err" || fail "census over v86.elf: status $status, $(cat "$work/err")"
status=0
"$report" "$work/v86.elf" >/dev/null 2>"$work/err" || status=$?
[ "$status" -eq 1 ] && grep -q "$says" "$work/err" || fail "census-report over v86.elf: status $status, $(cat "$work/err")"
echo "v86.elf: refused: $(cat "$work/err")"

a20_dumps=("pmem1m:pmemsave 0 0x100000 FILE" "pmem:pmemsave 0 0x110000 FILE" "mem:memsave 0 0x110000 FILE")
boot_and_dump a20_on "$a20_on" "${a20_dumps[@]}"
boot_and_dump a20_off "$a20_off" "${a20_dumps[@]}"
wrapped=$'note: the walk read at or past 100000h, which the dump does not hold: read as\n      an 8086 reads it, wrapped to 1 MiB lower (A20 off)'
held=$'note: the walk read at or past 100000h from the dump: what DOS saw only if A20\n      was on when the dump was taken'
for name in a20_on a20_off; do
  expect "$name.pmem1m" 11 '"beyond_1mib": "wrapped", "a20": "no_bytes_there"'
  expect "$name.pmem" 77 '"beyond_1mib": "held", "a20": "held"'
  [ "$("$report" "$work/$name.pmem1m" | sed -n 2,3p)" = "$wrapped" ] || fail "no wrapped note over $name.pmem1m"
  [ "$("$report" "$work/$name.pmem" | sed -n 2,3p)" = "$held" ] || fail "no held note over $name.pmem"
done
expect a20_on.mem 77 '"beyond_1mib": "held", "a20": "held"'
# memsave reads as the CPU does: with A20 off its 64 KiB past 1 MiB repeat
# the first, and the report reads them wrapped, saying why
expect a20_off.mem 11 '"beyond_1mib": "wrapped", "a20": "repeats_first_64k"'
