#!/usr/bin/env bash
# KVRDUMP's failures for real under DOSBox: a floppy too small for the dump
# (a short write: disk full), with a file of the user's of that name on it
# (left as it was), a folder that does not exist (create fails), an existing
# file replaced, standard output redirected into the file (refused);
# and the names it reports, the switches it takes, a device refused and the
# operands it refuses: the dumps it made are the only files it left, whole.  And KVRLIST's status when its listing,
# redirected onto a floppy that is nearly full, cannot be written.
#
#   check_dump_failures.sh SCENARIO.BAT PROGRAM_DIR
set -euo pipefail
here=$(dirname "$0")
scenario=$1 programs=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/census-dump-failures.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/programs" "$work/kept"
cp "$programs"/*.COM "$work/programs/"
bash "$here/make_floppy.sh" "$work/programs/FLOPPY.IMG"
bash "$here/make_floppy.sh" "$work/programs/FULL.IMG"
head -c $((730112 - 1024)) /dev/zero > "$work/programs/FILL.IMG"  # leaves one cluster free
CENSUS_DOS_KEEP=$work/kept bash "$here/../run_scenario.sh" "$scenario" "$work/programs"

# The floppy holds the user's NOTES.TXT alone once KVRDUMP is done: its
# root directory (sectors 7 to 13) holds one entry, every other free or
# deleted.
root_entries=$(dd if="$work/kept/FLOPPY.IMG" bs=512 skip=7 count=7 status=none | od -An -v -tx1 -w32 |
  awk '{ print $1 }' | grep -cv '^\(00\|e5\)$' || true)
[ "$root_entries" -eq 1 ] || { echo "the floppy's root directory holds $root_entries entries, not 1" >&2; exit 1; }
for dump in OTHER.BIN ABCDEFGH.BIN UP.BIN OLD.BIN; do
  size=$(stat -c %s "$work/kept/$dump")
  [ "$size" -eq 1114096 ] || { echo "$dump holds $size bytes, not 1114096" >&2; exit 1; }
done
# Nothing else is new on drive C: (the switches, the wildcard and the second
# operand wrote no file), but the
# driver's list of its handlers and the empty folder SUB.
new_files=$(comm -13 <(ls "$work/programs") <(ls "$work/kept") | paste -sd' ')
[ "$new_files" = "ABCDEFGH.BIN HANDLERS.TXT KVRMEM.BIN OLD.BIN OTHER.BIN REDIR.BIN RESULT.TXT SUB TEST.BAT UP.BIN" ] ||
  { echo "drive C: holds other new files than the dumps: $new_files" >&2; exit 1; }
