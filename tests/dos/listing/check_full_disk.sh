#!/usr/bin/env bash
# KVRLIST's listing onto a full disk, for real under DOSBox: a floppy that a
# file fills but for one cluster.  The listing it could write is the start
# of the listing written where there is room.
#
#   check_full_disk.sh SCENARIO.BAT PROGRAM_DIR
set -euo pipefail
here=$(dirname "$0")
scenario=$1 programs=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/census-listing-full-disk.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/programs" "$work/kept"
cp "$programs"/*.COM "$work/programs/"
bash "$here/../dumps/make_floppy.sh" "$work/programs/FLOPPY.IMG"
# 730,112 bytes free, in clusters of 1,024: the fill leaves one.
truncate -s $((730112 - 1024)) "$work/programs/FILL.IMG"
CENSUS_DOS_KEEP=$work/kept bash "$here/../run_scenario.sh" "$scenario" "$work/programs"

# What reached the floppy (copied back as PART.TXT) is the start of the
# listing written where there is room, as far as the cluster took it.
full=$work/kept/LIST.TXT part=$work/kept/PART.TXT
[ "$(stat -c %s "$full")" -gt 1024 ] || { echo "the listing is too short to fill the floppy" >&2; exit 1; }
[ "$(stat -c %s "$part")" -eq 1024 ] || { echo "the floppy got $(stat -c %s "$part") bytes, not 1024" >&2; exit 1; }
cmp -s "$part" <(head -c 1024 "$full") || { echo "the floppy's listing is not the listing's start" >&2; exit 1; }
