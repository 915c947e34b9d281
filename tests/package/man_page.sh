#!/usr/bin/env bash
# A manual page renders with man -l and groff's man macros without one
# warning, and carries this build's version.
#
#   man_page.sh PAGE VERSION
set -euo pipefail
page=$1
version=$2
failed=0

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "FAIL: man -l $page warns: $warnings"; failed=1; }
warnings=$(groff -man -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "FAIL: groff -man -ww $page warns: $warnings"; failed=1; }

rendered=$(env -u MAN_KEEP_FORMATTING LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION ENVIRONMENT "EXIT STATUS" "SEE ALSO"; do
  grep -qx "$section" <<<"$rendered" || { echo "FAIL: $page has no $section section"; failed=1; }
done
grep -qF "census $version" <<<"$rendered" || { echo "FAIL: $page does not name census $version"; failed=1; }

[ "$failed" -eq 0 ] && echo "$(basename "$page"): renders without warnings"
exit "$failed"
