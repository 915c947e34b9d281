#!/usr/bin/env bash
# A manual page renders with man -l and groff's man macros without one
# warning, carries this build's version, and its FILES section names every
# DOS program the packages put in /usr/share/census and the report's JSON
# Schema beside them, and no other there.
#
#   man_page.sh PAGE VERSION DOS_PROGRAMS
# DOS_PROGRAMS: the built DOS programs, colon-separated, or "none".
set -euo pipefail
page=$1
version=$2
dos_programs=()
[ "$3" = none ] || IFS=: read -r -a dos_programs <<<"$3"
failed=0

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "FAIL: man -l $page warns: $warnings"; failed=1; }
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff -man -ww $page warns: $warnings"; failed=1; }

rendered=$(env -u MAN_KEEP_FORMATTING LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT "EXIT STATUS" FILES "SEE ALSO"; do
  grep -qx "$section" <<<"$rendered" || { echo "FAIL: $page has no $section section"; failed=1; }
done
grep -qF "census $version" <<<"$rendered" || { echo "FAIL: $page does not name census $version"; failed=1; }

files=$(awk '/^[A-Z]/ { in_files = ($0 == "FILES") } in_files' <<<"$rendered")
named=$(grep -o '/usr/share/census/[^ ]*' <<<"$files" | sort -u | paste -sd' ' || true)
wanted=$({ for p in "${dos_programs[@]}"; do echo "/usr/share/census/$(basename "$p")"; done
          echo /usr/share/census/census-report.schema.json; } | sort | paste -sd" ")
[ "$named" = "$wanted" ] || { echo "FAIL: $page's FILES names '$named', not '$wanted'"; failed=1; }

[ "$failed" -eq 0 ] && echo "$(basename "$page"): renders without warnings; FILES names ${#dos_programs[@]} DOS programs"
exit "$failed"
