#!/usr/bin/env bash
# Runs one DOS scenario in a fresh, headless DOSBox and checks what it wrote.
#
#   run_scenario.sh SCENARIO.BAT PROGRAM_DIR
#
# PROGRAM_DIR holds CENSUS.COM and the test programs; they and the scenario
# (as TEST.BAT) go onto drive C: of a new DOSBox, which runs TEST.BAT and
# exits.  In the scenario:
#   REM ENV: text      an entry of the environment block that RUNCEN hands
#                      the census (printf escapes: \t is a TAB); with none,
#                      the census gets the shell's environment
#   REM EXPECT: line   a line that RESULT.TXT must hold, in order
# RESULT.TXT must hold the EXPECT lines and nothing else.
#
# PROGRAM_DIR may also hold disk images (*.IMG) for the scenario to IMGMOUNT.
# With CENSUS_DOS_KEEP=DIR, every file drive C: holds at the end is copied
# into DIR (made if missing) before the work folder goes, for a caller that
# checks what the scenario wrote there (a memory dump, say).
set -euo pipefail

scenario=$1
programs=$2
name=$(basename "$scenario" .bat)

work=$(mktemp -d "${TMPDIR:-/tmp}/census-dos-$name.XXXXXX")
keep_files() {
  if [ -n "${CENSUS_DOS_KEEP:-}" ]; then
    mkdir -p "$CENSUS_DOS_KEEP"
    cp -r "$work/c/." "$CENSUS_DOS_KEEP/"
  fi
  rm -rf "$work"
}
trap keep_files EXIT
mkdir "$work/c"
cp "$programs"/*.COM "$work/c/"
for image in "$programs"/*.IMG; do
  if [ -e "$image" ]; then cp "$image" "$work/c/"; fi
done
sed 's/$/\r/' "$scenario" > "$work/c/TEST.BAT"

{ grep '^REM ENV: ' "$scenario" || true; } | sed 's/^REM ENV: //' | while IFS= read -r entry; do
  printf '%b\0' "$entry"
done > "$work/c/ENV.BIN"
[ -s "$work/c/ENV.BIN" ] || rm "$work/c/ENV.BIN"
{ grep '^REM EXPECT: ' "$scenario" || true; } | sed 's/^REM EXPECT: //' > "$work/expected"

cat > "$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled
[dos]
xms=false
ems=false
umb=false
[autoexec]
mount c "$work/c"
c:
call TEST.BAT
exit
CONF

status=0
HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout --kill-after=5 "${CENSUS_DOSBOX_TIMEOUT:-60}" \
  dosbox -conf "$work/dosbox.conf" -noconsole -exit >"$work/dosbox.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "$name: DOSBox ended with status $status (124: timed out)" >&2
  cat "$work/dosbox.log" >&2
  exit 1
fi

result="$work/c/RESULT.TXT"
[ -f "$result" ] || { echo "$name: the scenario wrote no RESULT.TXT" >&2; exit 1; }
if ! diff -u --label expected --label RESULT.TXT "$work/expected" <(tr -d '\r' < "$result"); then
  echo "$name: RESULT.TXT differs from the scenario's EXPECT lines" >&2
  exit 1
fi
echo "$name: $(tr -d '\r' < "$result" | paste -sd' ')"
