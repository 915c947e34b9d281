#!/usr/bin/env bash
# The Debian package, unpacked with dpkg -x into a scratch root, has each
# program, manual page and DOS program in place, with the files Debian
# wants beside them; its census runs from there, over a memory image, and
# ignores its arguments; its manual pages render without a warning.
#
#   deb_contents.sh DEB SCRATCH_PARENT MAKE_IMAGE CENSUS_COM PROGRAM...
# CENSUS_COM is the built DOS program, or "none" in a build without it.
set -euo pipefail
deb=$1
scratch_parent=$2
make_image=$3
census_com=$4
shift 4
programs=("$@")

mkdir -p "$scratch_parent"
root=$(mktemp -d "$scratch_parent/deb-root.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

expected=(usr/share/doc/census/copyright usr/share/doc/census/changelog.gz)
[ "$census_com" = none ] || expected+=(usr/share/census/CENSUS.COM)
for program in "${programs[@]}"; do
  expected+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz")
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "$path is missing from $(basename "$deb")"
done
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
done
[ "$census_com" = none ] || cmp -s "$root/usr/share/census/CENSUS.COM" "$census_com" || fail "usr/share/census/CENSUS.COM differs from $census_com"
outside=$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "files outside /usr: $outside"

# Depends comes from dpkg-shlibdeps: the C library at least, with a version.
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends =~ libc6\ \(\>=\ [0-9] ]] || fail "Depends is '$depends', without a versioned libc6"

# The packaged census counts the typical machine (200 + 100 units: 44),
# the same with arguments as without.
image="$root/typical.img"
"$make_image" typical "$image"
while IFS='|' read -r label arguments; do
  status=0
  # shellcheck disable=SC2086
  env -i KVR_MEMORY_IMAGE="$image" "$root/usr/bin/census" $arguments || status=$?
  [ "$status" -eq 44 ] || fail "packaged census $label gives status $status, expected 44"
done <<'TABLE'
with no arguments|
with arguments|--help --version -x KVRMEM.BIN
TABLE

# census-report, where it is packaged, tells its version and usage.
if [ -x "$root/usr/bin/census-report" ]; then
  version=$(dpkg-deb -f "$deb" Version)
  output=$("$root/usr/bin/census-report" --version) || fail "census-report --version fails"
  grep -qF "$version" <<<"$output" || fail "census-report --version prints '$output', not $version"
  "$root/usr/bin/census-report" --help | grep -q 'census-report' || fail "census-report --help prints no usage"
fi

for program in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $program.1.gz warns: $warnings"
done

[ "$failed" -eq 0 ] && echo "deb contents: ${#expected[@]} files in place; census runs from the package"
exit "$failed"
