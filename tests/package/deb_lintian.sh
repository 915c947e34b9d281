#!/usr/bin/env bash
# The Debian package passes lintian with no error, and no tag of any level
# says that its programs miss one of Debian's hardening features (the
# programs are built with dpkg-buildflags' flags).  Other warnings and the
# rest are shown, for a reader to weigh, but do not fail the test.
#
#   deb_lintian.sh DEB
set -euo pipefail
deb=$1
failed=0
status=0
report=$(lintian --fail-on error --display-level '>=info' "$deb" 2>&1) || status=$?
report=$(grep -v '^running with root privileges' <<<"$report" || true)
[ -z "$report" ] || printf '%s\n' "$report"
if [ "$status" -ne 0 ]; then
  echo "FAIL: lintian finds errors in $deb (status $status)"
  failed=1
fi
hardening=$(grep -E '^[A-Z]: [^ ]+: hardening-' <<<"$report" || true)
if [ -n "$hardening" ]; then
  echo "FAIL: lintian finds programs built without Debian's hardening:"
  printf '%s\n' "$hardening"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "lintian: no errors and no hardening tags in $(basename "$deb")"
exit "$failed"
