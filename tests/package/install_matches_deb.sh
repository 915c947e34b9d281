#!/usr/bin/env bash
# `cmake --install` installs what the Debian package does: the build
# installed with the prefix /usr (and stripped, as CPack strips the
# package's programs) under a scratch DESTDIR, and the package unpacked with
# dpkg -x, hold the same files, folders and modes, each file byte for byte
# the same, the manual pages included.
#
#   install_matches_deb.sh DEB BUILD_DIR SCRATCH_PARENT
set -euo pipefail
deb=$1
build=$2
scratch_parent=$3
mkdir -p "$scratch_parent"
work=$(mktemp -d "$scratch_parent/install-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/installed" cmake --install "$build" --prefix /usr --strip >/dev/null
mkdir "$work/packaged"
dpkg -x "$deb" "$work/packaged"
# The unpacked root itself is left out: dpkg -x and mktemp give it their
# own modes.
tree() { (cd "$1" && find . -mindepth 1 -printf '%P %y %m\n' | LC_ALL=C sort); }

failed=0
listing=$(diff <(tree "$work/installed") <(tree "$work/packaged")) || {
  echo "FAIL: cmake --install and $(basename "$deb") differ (< installed, > packaged):"
  echo "$listing"
  failed=1
}
count=0
while IFS= read -r -d '' file; do
  count=$((count + 1))
  packaged="$work/packaged/${file#"$work/installed/"}"
  [ ! -f "$packaged" ] || cmp -s "$file" "$packaged" ||
    { echo "FAIL: ${file#"$work/installed"} differs from the package's"; failed=1; }
done < <(find "$work/installed" -type f -print0)
[ "$count" -gt 0 ] || { echo "FAIL: cmake --install installed nothing"; failed=1; }
[ "$failed" -eq 0 ] && echo "install: the $count files of $(basename "$deb"), byte for byte"
exit "$failed"
