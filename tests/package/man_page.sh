#!/usr/bin/env bash
# A manual page, as the install script writes it for the prefix /usr,
# renders with man -l and groff's man macros without one warning and
# carries this build's version; written for a scratch prefix, its FILES
# section names every DOS program the install puts in share/census under
# that prefix and the report's JSON Schema beside them, and no other there.
#
#   man_page.sh INSTALL_SCRIPT SCRATCH_PARENT NAME VERSION DOS_PROGRAMS
# INSTALL_SCRIPT: the build's install_man_pages.cmake; NAME: the page's
# program; DOS_PROGRAMS: the built DOS programs, colon-separated, or "none".
set -euo pipefail
install_script=$1
scratch_parent=$2
name=$3
version=$4
dos_programs=()
[ "$5" = none ] || IFS=: read -r -a dos_programs <<<"$5"
failed=0

mkdir -p "$scratch_parent"
work=$(mktemp -d "$scratch_parent/man.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Writes the page for the prefix $1 under the root $2 and prints its path.
written_page() {
  DESTDIR=$2 cmake -DCMAKE_INSTALL_PREFIX="$1" -P "$install_script" >/dev/null
  [ -f "$2$1/share/man/man1/$name.1.gz" ] || { echo "FAIL: $install_script wrote no $2$1/share/man/man1/$name.1.gz" >&2; exit 1; }
  echo "$2$1/share/man/man1/$name.1.gz"
}
page=$(written_page /usr "$work/root")

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "FAIL: man -l $page warns: $warnings"; failed=1; }
warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff -man -ww $page warns: $warnings"; failed=1; }

rendered=$(env -u MAN_KEEP_FORMATTING LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT "EXIT STATUS" FILES "SEE ALSO"; do
  grep -qx "$section" <<<"$rendered" || { echo "FAIL: $page has no $section section"; failed=1; }
done
grep -qF "census $version" <<<"$rendered" || { echo "FAIL: $page does not name census $version"; failed=1; }

prefix="$work/opt/census"
moved=$(written_page "$prefix" "")
named=$(zcat "$moved" | awk '/^\.SH/ { in_files = ($2 == "FILES") } in_files && /^\.I / { print $2 }' |
        grep -F "$prefix/share/census/" | sort -u | paste -sd' ' || true)
wanted=$({ for p in "${dos_programs[@]}"; do echo "$prefix/share/census/$(basename "$p")"; done
          echo "$prefix/share/census/census-report.schema.json"; } | sort | paste -sd' ')
[ "$named" = "$wanted" ] || { echo "FAIL: $name.1's FILES under the prefix $prefix names '$named', not '$wanted'"; failed=1; }

[ "$failed" -eq 0 ] && echo "$name.1: renders without warnings; FILES names ${#dos_programs[@]} DOS programs"
exit "$failed"
