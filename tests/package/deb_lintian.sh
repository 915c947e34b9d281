#!/usr/bin/env bash
# The Debian package passes lintian with no error.  Warnings and the rest are
# shown, for a reader to weigh, but do not fail the test.
#
#   deb_lintian.sh DEB
set -euo pipefail
deb=$1
status=0
report=$(lintian --fail-on error --display-level '>=info' "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v '^running with root privileges' || true
if [ "$status" -ne 0 ]; then
  echo "FAIL: lintian finds errors in $deb (status $status)"
  exit 1
fi
echo "lintian: no errors in $(basename "$deb")"
