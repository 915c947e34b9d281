#!/usr/bin/env bash
# Runs one DOS scenario in a fresh, headless DOSBox and checks what it wrote.
#
#   run_scenario.sh SCENARIO.BAT PROGRAM_DIR
#
# PROGRAM_DIR holds CENSUS.COM and the test programs; they and the scenario
# (as TEST.BAT) go onto drive C: of a new DOSBox, which runs TEST.BAT and
# exits.  In the scenario:
#   REM EXPECT: line   a line that RESULT.TXT must hold, in order
# RESULT.TXT must hold the EXPECT lines and nothing else.
#
# The environment block that RUNCEN hands the program it runs is ENV.BIN,
# built from these lines in their order (texts take printf escapes: \t is a
# TAB, \\ a backslash, \x20 a space that would otherwise end the line):
#   REM ENV: text      one entry: the text, then its NUL
#   REM ENVS: n text   n such entries, one after another (fillers)
#   REM BYTES: n text  the text n times over, with no NUL between or after:
#                      one text, which the next line's bytes continue
#   REM NOEND          no closing empty entry; without it one NUL follows
#                      the last line's bytes
#   REM ENVSIZE: n     ENV.BIN must come to exactly n bytes (up to 65536),
#                      or the scenario is in error
# With none of them there is no ENV.BIN, and the program gets a copy of the
# shell's environment.  RUNCEN's options say how it starts the program
# (see drivers/runcen.asm): "RUNCEN /L CENSUS.COM" loads it with 4B01h and
# hands it ENV.BIN as it stands, whatever its size and whether it ends;
# /N starts it with no environment at all (PSP:2Ch = 0), /D with the
# direction flag set and junk in the registers; plain "RUNCEN CENSUS.COM"
# runs it with 4B00h, which copies ENV.BIN (at most 4 KiB, closed).
#
# DOSBox's [dos] section is xms=false, ems=false, umb=false; a scenario that
# needs other settings names them:
#   REM DOSBOX: umb=true xms=true   (upper memory needs both)
#
# PROGRAM_DIR may also hold EXE programs (*.EXE) and disk images (*.IMG) for the scenario to IMGMOUNT.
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
for file in "$programs"/*.EXE "$programs"/*.IMG; do
  if [ -e "$file" ]; then cp "$file" "$work/c/"; fi
done
sed 's/$/\r/' "$scenario" > "$work/c/TEST.BAT"

# Writes the file $1 $2 times over to standard output, doubling as it goes.
repeat_file() {
  local unit=$1 count=$2 chunk="$work/chunk"
  cp "$unit" "$chunk"
  while [ "$count" -gt 0 ]; do
    if [ $((count & 1)) -eq 1 ]; then cat "$chunk"; fi
    count=$((count >> 1))
    [ "$count" -gt 0 ] || break
    cat "$chunk" "$chunk" > "$chunk.next"
    mv "$chunk.next" "$chunk"
  done
}

scenario_error() {
  echo "$name: $*" >&2
  exit 1
}

# "n text" from a REM ENVS: or REM BYTES: line, into $count and $text.
split_count() {
  count=${1%% *}
  text=${1#* }
  [[ $count =~ ^[0-9]+$ && $1 == *' '* ]] || scenario_error "not \"count text\": $1"
}

# ENV.BIN from the scenario's environment lines; none when it has none.
build_environment() {
  local out=$1 any=0 closed=1 size= line count text
  : > "$out"
  while IFS= read -r line; do
    case $line in
      'REM ENV: '*)
        printf '%b\0' "${line#REM ENV: }" >> "$out"; any=1 ;;
      'REM ENVS: '*)
        split_count "${line#REM ENVS: }"
        printf '%b\0' "$text" > "$work/unit"
        repeat_file "$work/unit" "$count" >> "$out"; any=1 ;;
      'REM BYTES: '*)
        split_count "${line#REM BYTES: }"
        printf '%b' "$text" > "$work/unit"
        repeat_file "$work/unit" "$count" >> "$out"; any=1 ;;
      'REM NOEND')
        closed=0; any=1 ;;
      'REM ENVSIZE: '*)
        size=${line#REM ENVSIZE: }
        [[ $size =~ ^[0-9]+$ ]] || scenario_error "not a size: $line" ;;
    esac
  done < "$scenario"
  if [ "$any" -eq 0 ]; then
    rm "$out"
    [ -z "$size" ] || scenario_error "REM ENVSIZE without an environment"
    return
  fi
  [ "$closed" -eq 0 ] || printf '\0' >> "$out"
  local actual
  actual=$(stat -c %s "$out")
  [ "$actual" -le 65536 ] || scenario_error "ENV.BIN is $actual bytes, over one segment"
  [ -z "$size" ] || [ "$actual" -eq "$size" ] || scenario_error "ENV.BIN is $actual bytes, not the REM ENVSIZE $size"
}

# The [dos] section's lines: the defaults, changed by REM DOSBOX lines.
declare -A dos_settings=([xms]=false [ems]=false [umb]=false)
dos_section() {
  local line setting key
  while IFS= read -r line; do
    [[ $line == 'REM DOSBOX: '* ]] || continue
    for setting in ${line#REM DOSBOX: }; do
      key=${setting%%=*}
      [[ $setting == *=* && -n ${dos_settings[$key]+set} ]] ||
        scenario_error "not a [dos] setting (xms, ems, umb): $setting"
      dos_settings[$key]=${setting#*=}
    done
  done < "$scenario"
  for key in xms ems umb; do echo "$key=${dos_settings[$key]}"; done
}

build_environment "$work/c/ENV.BIN"
dos_lines=$(dos_section)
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
$dos_lines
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
