#!/usr/bin/env bash
# A memory dump taken the way a DOSBox user takes one: Debian's dosbox-debug
# (DOSBox built with its debugger) installs two drivers (200 and 100 units),
# `DEBUG CENSUS.COM` breaks into the debugger, and its command MEMDUMPBIN
# writes MEMDUMP.BIN (raw memory) in DOSBox's working folder.  The debugger
# draws on a terminal, so DOSBox runs inside tmux, which types the command.
# The census over the dump is 44, and census-report lists the two handlers
# the drivers reported (HANDLERS.TXT), the last installed first.  Exits 77
# (skipped) when dosbox-debug or tmux is not installed.
#
#   check_dosbox_debugger_dump.sh PROGRAM_DIR CENSUS CENSUS_REPORT
set -euo pipefail
source "$(dirname "$0")/../../support/keep_report_json.sh"
programs=$1 census=$2 report=$3

command -v dosbox-debug >/dev/null || { echo "dosbox-debug is not installed: skipped"; exit 77; }
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/census-dosbox-debug.XXXXXX")
session=census-debug-$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

mkdir "$work/c"
cp "$programs/KVRDRV.COM" "$programs/CENSUS.COM" "$work/c/"
cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[speaker]
pcspeaker=false
[serial]
serial1=disabled
serial2=disabled
[autoexec]
mount c "$work/c"
c:
KVRDRV 66 200
KVRDRV 66 100
DEBUG CENSUS.COM
exit
CONF

# Polls (at most 30 s) until the debugger's pane shows `text`.
pane_shows() {
  for _ in $(seq 1 150); do
    tmux capture-pane -t "$session" -p 2>/dev/null | grep -qF "$1" && return 0
    sleep 0.2
  done
  return 1
}

tmux new-session -d -s "$session" -x 160 -y 50 \
  "cd '$work' && HOME='$work' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
   timeout --foreground --kill-after=5 60 dosbox-debug -conf '$work/dosbox.conf'; \
   echo \$? >'$work/status'"
pane_shows "TYPE HELP" || { tmux capture-pane -t "$session" -p >&2 || true; fail "the debugger did not come up"; }
tmux send-keys -t "$session" "MEMDUMPBIN 0:0 110000" Enter
pane_shows "Memory dump binary success" || { tmux capture-pane -t "$session" -p >&2 || true; fail "MEMDUMPBIN failed"; }
tmux send-keys -t "$session" F5  # run on: the census ends, and so does DOSBox
for _ in $(seq 1 100); do
  [ -e "$work/status" ] && break
  sleep 0.2
done

dump=$work/MEMDUMP.BIN
size=$(stat -c %s "$dump" 2>/dev/null || echo 0)
[ "$size" -eq $((0x110000)) ] || fail "MEMDUMP.BIN holds $size bytes, not $((0x110000))"
status=0
KVR_MEMORY_IMAGE=$dump "$census" || status=$?
[ "$status" -eq 44 ] || fail "the census over MEMDUMP.BIN is $status, not 44"

expected=$(tr -d '\r' <"$work/c/HANDLERS.TXT" | sed -n 's/^HANDLER //p' | tac)
json=$("$report" --json "$dump")
keep_report_json "$json"
listed=$(grep -o '"address": "[0-9A-F]*:[0-9A-F]*", "linear"' <<<"$json" | cut -d'"' -f4)
"$report" "$dump"
[ "$listed" = "$expected" ] || fail "census-report lists $(echo $listed), not the drivers' $(echo $expected)"
