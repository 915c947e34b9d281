#!/usr/bin/env bash
# Boots one machine of the table on a real DOS in QEMU and checks it.
#
#   run_machine.sh TABLE NAME DOS_PROGRAMS TEST_PROGRAMS CENSUS CENSUS_REPORT
#
# TABLE is machines.txt (its format is given at its top); NAME the row's.
# DOS_PROGRAMS holds CENSUS.COM, KVRLIST.COM, KVRDUMP.COM and the DOSBox
# suite's test programs (KVRDRV, RUNCEN, ...), TEST_PROGRAMS this suite's
# (KVRSYS.SYS).  The DOS's files are read from the folders that the
# environment variables CENSUS_FREEDOS and CENSUS_EDRDOS name; without
# them the machine is skipped (status 77) with one line.
#
# The machine: drive A: a 1.44 MB floppy made with mtools from the FreeDOS
# boot sector, the kernel, its shell, FreeDOS's memory managers, MEM and
# FDAPM, the programs and the row's CONFIG.SYS and AUTOEXEC.BAT; drive B:
# an empty 2.88 MB floppy, the current drive, which collects what the
# machine writes.  AUTOEXEC.BAT is the row's lines and then the checks
# every machine makes (see checks_batch below): CENSUS, its status read by
# a descending IF ERRORLEVEL ladder and by RUNCEN (INT 21h 4B00h, then
# 4Dh), KVRLIST > B:\LIST.TXT, KVRDUMP B:\KVRMEM.BIN, MEM /D and MEM /C;
# then it tells the host on COM1 that it waits at PAUSE, the host saves the
# memory through QEMU's monitor and sends Enter, and FDAPM POWEROFF ends
# the machine.  A word the guest writes to COM1 on a line of its own
# (ECHO WORD > COM1) sets off the row's monitor actions for it.
#
# QEMU runs headless under timeout in a process group of its own, which
# is killed as a whole when the machine is done or this script ends (a
# timeout killed alone leaves its QEMU running).
set -euo pipefail

table=$1 name=$2 programs=$3 test_programs=$4 census=$5 report=$6
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "$name: $*" >&2; exit 1; }
failures=0
check_failed() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# --- the row --------------------------------------------------------------
row=$(awk -v name="$name" '
  /^machine / { inside = ($2 == name); if (inside) { print "kernel: " $3; found = 1 } next }
  inside && /^[a-z]+:/ { print }
  END { if (!found) exit 1 }' "$table") || fail "no row 'machine $name' in $table"
# Every value of KEY, one a line, as the row gives them (text after "KEY: ").
field() { awk -v key="$1: " 'index($0, key) == 1 { print substr($0, length(key) + 1) }' <<<"$row"; }
bad_keys=$(awk -F: '$1 !~ /^(kernel|config|autoexec|finally|status|vector|list|expect|physical|on|qemu|fill|time)$/ { print $1 }' <<<"$row")
[ -z "$bad_keys" ] || fail "unknown keys in its row: $bad_keys"

kernel=$(field kernel)
status=$(field status)
[[ $status =~ ^[0-9]+$ ]] && [ "$status" -le 255 ] || fail "its row has no 'status: N' (0..255)"
vector=$(field vector)
physical=$(field physical)
limit=$(field time)
limit=${limit:-150}

# --- the DOS's files --------------------------------------------------------
freedos_files="bin/KERNEL.SYS bin/COMMAND.COM bin/HIMEMX.EXE bin/JEMM386.EXE bin/JEMMEX.EXE bin/MEM.EXE bin/FDAPM.COM bin/FDINST.EXE boot-sector-1440k.bin"
edrdos_files="bin/KERNEL.SYS bin/COMMAND.COM"
skip() {
  echo "skipped: $*; set CENSUS_FREEDOS to a folder laid out as ../shared/freedos (bin/ with FreeDOS 1.2's KERNEL.SYS, COMMAND.COM, HIMEMX.EXE, JEMM386.EXE, JEMMEX.EXE, MEM.EXE, FDAPM.COM and FDINST.EXE, and its boot-sector-1440k.bin, from the FreeDOS 1.2 release) and CENSUS_EDRDOS to one laid out as ../shared/edrdos (bin/KERNEL.SYS and bin/COMMAND.COM from SvarDOS's EDR kernel and SvarCOM packages)"
  exit 77
}
[ -n "${CENSUS_FREEDOS:-}" ] || skip "CENSUS_FREEDOS is not set"
for file in $freedos_files; do
  [ -f "$CENSUS_FREEDOS/$file" ] || skip "$CENSUS_FREEDOS/$file is missing"
done
case $kernel in
  freedos) kernel_dir=$CENSUS_FREEDOS/bin ;;
  edrdos)
    [ -n "${CENSUS_EDRDOS:-}" ] || skip "CENSUS_EDRDOS is not set"
    for file in $edrdos_files; do
      [ -f "$CENSUS_EDRDOS/$file" ] || skip "$CENSUS_EDRDOS/$file is missing"
    done
    kernel_dir=$CENSUS_EDRDOS/bin ;;
  *) fail "kernel '$kernel' is neither freedos nor edrdos" ;;
esac
for tool in qemu-system-i386 mformat mcopy mtype socat; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/census-freedos-$name.XXXXXX")
qemu_group=
socat_pid=
finish() {
  exec 9>&- 2>/dev/null || true
  if [ -n "$qemu_group" ]; then kill -KILL -- "-$qemu_group" 2>/dev/null || true; fi
  if [ -n "$socat_pid" ]; then kill "$socat_pid" 2>/dev/null || true; fi
  if [ -n "${CENSUS_FREEDOS_KEEP:-}" ]; then
    mkdir -p "$CENSUS_FREEDOS_KEEP/$name" && cp -r "$work/." "$CENSUS_FREEDOS_KEEP/$name/"
  fi
  rm -rf "$work"
}
trap finish EXIT

# --- the floppies -----------------------------------------------------------
crlf() { sed 's/$/\r/'; }
{
  field config
  if ! field config | grep -qi '^SHELL='; then
    case $kernel in
      freedos) echo 'SHELL=A:\COMMAND.COM A:\ /E:1024 /P=A:\AUTOEXEC.BAT' ;;
      edrdos) echo 'SHELL=A:\COMMAND.COM /E:1024 /P' ;;
    esac
  fi
} | crlf >"$work/CONFIG.SYS"

# The ladder: the status, from 255 down, as a batch file reads it.
ladder() {
  local n
  for n in $(seq 255 -1 1); do echo "IF ERRORLEVEL $n GOTO LADDER$n"; done
  echo "GOTO LADDER0"
  for n in $(seq 255 -1 0); do
    echo ":LADDER$n"
    echo "ECHO LADDER $n>> B:\\RESULT.TXT"
    echo "GOTO LADDERED"
  done
  echo ":LADDERED"
}
vector_operand=
[ -z "$vector" ] || vector_operand=" $vector"
checks_batch() {
  echo 'CENSUS'
  [ "$kernel" != freedos ] || echo 'ECHO ERRORLEVEL %ERRORLEVEL%>> B:\RESULT.TXT'
  ladder
  echo 'RUNCEN A:\CENSUS.COM'
  echo "KVRLIST$vector_operand > B:\\LIST.TXT"
  echo 'KVRDUMP B:\KVRMEM.BIN'
  echo 'MEM /D > B:\MEMD.TXT'
  echo 'MEM /C > B:\MEMC.TXT'
  echo 'ECHO DUMPS > COM1'
  echo 'PAUSE'
}
{
  echo '@ECHO OFF'
  echo 'PATH A:\'
  echo 'B:'
  field autoexec
  checks_batch
  field finally
  echo 'A:\FDAPM POWEROFF'
} | crlf >"$work/AUTOEXEC.BAT"

a=$work/a.img b=$work/b.img
mformat -C -i "$a" -f 1440 -B "$CENSUS_FREEDOS/boot-sector-1440k.bin" -v CENSUS ::
mcopy -i "$a" "$kernel_dir/KERNEL.SYS" "$kernel_dir/COMMAND.COM" ::
[ ! -f "$kernel_dir/SVARCOM.LNG" ] || mcopy -i "$a" "$kernel_dir/SVARCOM.LNG" ::
for file in HIMEMX.EXE JEMM386.EXE JEMMEX.EXE MEM.EXE FDAPM.COM; do
  mcopy -i "$a" "$CENSUS_FREEDOS/bin/$file" ::
done
mcopy -i "$a" "$programs"/{CENSUS,KVRLIST,KVRDUMP,KVRDRV,RUNCEN,UMBLINK,HOLE}.COM "$programs/KVRDRV.EXE" \
  "$test_programs/KVRSYS.SYS" "$test_programs/LH.COM" "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" ::
mformat -C -i "$b" -f 2880 -v RESULTS ::
# fill: DRIVE BYTES  leaves only that many bytes free on A: or B:.
while read -r drive left; do
  [ -n "$drive" ] || continue
  case $drive in A) image=$a ;; B) image=$b ;; *) fail "fill: drive $drive is neither A nor B" ;; esac
  free=$(mdir -i "$image" :: | awk '/bytes free/ { gsub(/[^0-9]/, "", $0); print }')
  [ "$free" -gt "$left" ] || fail "fill: drive $drive has only $free bytes free"
  head -c $((free - left)) /dev/zero >"$work/FILLER.BIN"
  mcopy -i "$image" "$work/FILLER.BIN" ::
done < <(field fill)

# --- the machine ------------------------------------------------------------
serial=$work/serial.txt monitor=$work/monitor.sock monitor_log=$work/monitor.log
: >"$serial"
# shellcheck disable=SC2046 # the row's QEMU options are words
setsid timeout --kill-after=5 "$limit" qemu-system-i386 -machine pc -accel tcg -m 16 -display none -no-reboot \
  -boot a -drive "file=$a,format=raw,if=floppy" -drive "file=$b,format=raw,if=floppy,index=1" \
  -serial "file:$serial" -monitor "unix:$monitor,server,nowait" $(field qemu | sed "s|@WORK@|$work|g") \
  >"$work/qemu.log" 2>&1 &
qemu_group=$!

for _ in $(seq 1 100); do [ -S "$monitor" ] && break; sleep 0.1; done
[ -S "$monitor" ] || { cat "$work/qemu.log" >&2; fail "QEMU opened no monitor"; }
mkfifo "$work/monitor.in"
socat - "UNIX-CONNECT:$monitor" <"$work/monitor.in" >"$monitor_log" 2>&1 &
socat_pid=$!
exec 9>"$work/monitor.in"

# Sends one command to the monitor and waits (at most 60 s) until it is done,
# which its next prompt says.
prompts() { grep -ao '(qemu)' "$monitor_log" | wc -l; }
monitor_command() {
  local before
  before=$(prompts)
  [ "$before" -gt 0 ] || { sleep 0.5; before=$(prompts); }
  echo "$1" >&9
  for _ in $(seq 1 600); do
    [ "$(prompts)" -gt "$before" ] && return 0
    sleep 0.1
  done
  check_failed "the monitor did not finish '$1'"
}
# The actions for a word: the row's "on: WORD command" lines, then at DUMPS
# the dumps every machine gets and the key that ends its PAUSE.
actions() {
  awk -v word="$1" '$1 == word { $1 = ""; print substr($0, 2) }' < <(field on)
  if [ "$1" = DUMPS ]; then
    echo "memsave 0 0x110000 \"$work/memsave.bin\""
    echo "pmemsave 0 0x110000 \"$work/pmemsave.bin\""
    echo "dump-guest-memory -p \"$work/paging.elf\""
    echo "dump-guest-memory \"$work/physical.elf\""
    echo "sendkey ret"
  fi
}
run_actions() {
  local action
  while IFS= read -r action; do
    case $action in
      'sleep '*) sleep "${action#sleep }" ;;
      *) monitor_command "$action" ;;
    esac
  done < <(actions "$1")
}
# Follows COM1 until QEMU ends, running each word's actions once it is written.
seen=0 words=
while kill -0 "$qemu_group" 2>/dev/null; do
  whole=$(wc -l <"$serial")  # lines whose end is there
  while [ "$seen" -lt "$whole" ]; do
    seen=$((seen + 1))
    word=$(sed -n "${seen}p" "$serial" | tr -d '\r' | sed 's/ *$//')
    words="$words $word"
    run_actions "$word"
  done
  sleep 0.2
done
qemu_status=0
wait "$qemu_group" || qemu_status=$?
qemu_group=
echo "COM1:$words"
[ "$qemu_status" -eq 0 ] || { cat "$work/qemu.log" >&2; fail "QEMU ended with status $qemu_status (124: not powered off within $limit s; COM1 said:$words)"; }
[[ " $words " == *" DUMPS "* ]] || fail "the machine never reached its PAUSE (COM1 said:$words)"

# --- what it wrote ----------------------------------------------------------
# A file of B:, CR LF as LF; empty when the machine did not write it.
from_b() { mtype -i "$b" "::$1" 2>/dev/null | tr -d '\r' || true; }
from_b RESULT.TXT >"$work/RESULT.TXT"
from_b LIST.TXT >"$work/LIST.TXT"
from_b MEMD.TXT >"$work/MEMD.TXT"
from_b MEMC.TXT >"$work/MEMC.TXT"
mcopy -i "$b" ::KVRMEM.BIN "$work/kvrdump.bin" 2>/dev/null || true

echo "--- RESULT.TXT"
cat "$work/RESULT.TXT"
echo "--- KVRLIST"
cat "$work/LIST.TXT"

# The status, as the ladder, %ERRORLEVEL% and RUNCEN read it.
expected_results=("LADDER $status" "STATUS $status" "IVT SAME")
[ "$kernel" != freedos ] || expected_results+=("ERRORLEVEL $status")
while IFS= read -r line; do [ -z "$line" ] || expected_results+=("$line"); done < <(field expect)
for line in "${expected_results[@]}"; do
  grep -qxF "$line" "$work/RESULT.TXT" || check_failed "RESULT.TXT has no line '$line'"
done

field list >"$work/expected.txt"
[ -s "$work/expected.txt" ] || check_failed "its row has no 'list:' lines"
diff -u "$work/expected.txt" "$work/LIST.TXT" >&2 || check_failed "KVRLIST's listing is not the row's"

# The dumps: census-report's listing from the vector line on is KVRLIST's,
# and census gives the status.
report_options=() census_environment=()
if [ -n "$vector" ]; then report_options=(--vector "$vector"); census_environment=("KVR DS=$vector"); fi
dumps="kvrdump.bin:KVRDUMP memsave.bin:memsave paging.elf:dump-guest-memory_-p"
physical_dumps="pmemsave.bin:pmemsave physical.elf:dump-guest-memory"
# Where the CPU pages, physical memory is not what DOS sees: a physical dump
# is either read right or refused by name, by both programs alike (the
# loader refuses a paging PC's physical core; a pmemsave whose DOS blocks
# lead into upper memory it shows blank is refused when the walk read
# there), never a wrong count.
dumps="$dumps $physical_dumps"
may_refuse=""
[ "$physical" != paging ] || may_refuse=" $physical_dumps "
for entry in $dumps; do
  dump=$work/${entry%%:*} what=${entry#*:}
  what=${what//_/ }
  [ -s "$dump" ] || { check_failed "$what wrote no dump"; continue; }
  listed=0
  "$report" "${report_options[@]}" "$dump" >"$work/report.txt" 2>"$work/report.err" || listed=$?
  got=0
  env "${census_environment[@]}" KVR_MEMORY_IMAGE="$dump" "$census" 2>"$work/census.err" || got=$?
  if [[ $may_refuse == *" $entry "* ]] && [ "$listed" -ne 0 ]; then
    # refused: status 1 and 121, one line each, the same reason
    reason=$(sed 's/^census-report: memory image [^:]*: //' "$work/report.err")
    if [ "$listed" -eq 1 ] && [ "$got" -eq 121 ] && [ "$(wc -l <"$work/report.err")" -eq 1 ] &&
       grep -qE 'memsave 0 0x110000 FILE|paging on' <<<"$reason" &&
       [ "$(sed 's/^census: memory image [^:]*: //' "$work/census.err")" = "$reason" ]; then
      echo "$what: refused by both: $reason"
    else
      check_failed "$what: census-report status $listed ($(cat "$work/report.err")), census $got ($(cat "$work/census.err")): not refused alike by name"
    fi
    continue
  fi
  # The listing from the vector line on (the heading and its notes name the
  # image and how it was read); a physical dump read right says in a note
  # which upper-memory block it does not show, and its arena line names it.
  sed -n '/^vector /,$p' "$work/report.txt" >"$work/listing.txt"
  if [[ $may_refuse == *" $entry "* ]]; then
    unshown=$(sed -n "s/^note: DOS's blocks go on at \([0-9A-F]*\)h, .*/\1/p" "$work/report.txt")
    if [ -n "$unshown" ]; then
      grep -vxF "arena: the dump does not hold the block at ${unshown}h" "$work/listing.txt" >"$work/shown.txt" || true
      mv "$work/shown.txt" "$work/listing.txt"
      echo "$what: upper memory from ${unshown}h not shown, the walk stayed below it"
    fi
  fi
  if [ "$listed" -eq 0 ] && diff -u "$work/LIST.TXT" "$work/listing.txt" >&2; then
    echo "census-report over $what: KVRLIST's listing"
  else
    check_failed "census-report over $what does not list what KVRLIST lists (status $listed: $(cat "$work/report.err"))"
  fi
  [ "$got" -eq "$status" ] || check_failed "census over $what: status $got, not $status"
done

# Every owner KVRLIST names against MEM: the block MEM /D shows at the
# handler's address, and the name among MEM /C's.
bash "$here/check_owners.sh" "$work/LIST.TXT" "$work/MEMD.TXT" "$work/MEMC.TXT" || check_failed "an owner is not MEM's"

[ "$failures" -eq 0 ] || fail "$failures checks failed"
echo "$name: passed"
