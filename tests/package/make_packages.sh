#!/usr/bin/env bash
# Test fixture: makes the packages the package tests read, into a folder of
# their own, so that a scripts/make-packages run beside them never meets them;
# under umask 022, where package.reproducible makes its copy's under 077.
#
#   make_packages.sh CPACK_CONFIG OUTPUT_DIR [WINDOWS_ZIP]
# WINDOWS_ZIP, the build's census-win64.zip, is put beside them, as
# scripts/make-packages does.
set -euo pipefail
config=$1
output=$2
umask 022
rm -rf "$output"
mkdir -p "$output"
cpack --config "$config" -B "$output"
[ -z "${3:-}" ] || cp "$3" "$output/"
