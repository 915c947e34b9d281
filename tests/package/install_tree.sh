#!/usr/bin/env bash
# cmake --install lays out the host install under a scratch prefix:
# programs in bin/, manual pages in share/man/man1/, CENSUS.COM in
# share/census/, and none of the FreeDOS package's folders.
#
#   install_tree.sh BUILD_DIR SCRATCH_PARENT CENSUS_COM PROGRAM...
# CENSUS_COM is the built DOS program, or "none" in a build without it.
set -euo pipefail
build=$1
scratch_parent=$2
census_com=$3
shift 3

mkdir -p "$scratch_parent"
prefix=$(mktemp -d "$scratch_parent/install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
fail() { echo "FAIL: $*"; failed=1; }
expected=()
[ "$census_com" = none ] || expected+=(share/census/CENSUS.COM)
for program in "$@"; do
  expected+=("bin/$program" "share/man/man1/$program.1.gz")
done
for path in "${expected[@]}"; do
  [ -f "$prefix/$path" ] || fail "cmake --install put no $path under the prefix"
done
[ "$census_com" = none ] || cmp -s "$prefix/share/census/CENSUS.COM" "$census_com" || fail "share/census/CENSUS.COM differs from $census_com"
for folder in APPINFO BIN DOC SOURCE share/doc; do
  [ ! -e "$prefix/$folder" ] || fail "cmake --install made $folder, which belongs to a package only"
done
[ "$failed" -eq 0 ] && echo "install: ${#expected[@]} files in place"
exit "$failed"
