#!/usr/bin/env bash
# The Debian package, unpacked with dpkg -x into a scratch root, has each
# program, manual page and DOS program in place, with the files Debian
# wants beside them, the README and the DOS manual in its doc folder and
# census-report's completion where bash-completion looks; its description
# names every DOS program it carries and each of census-report's outputs
# (text, JSON, HTML, --compare); the schema's $id is where the package
# installs it; the README links to nothing the package lacks; its census
# runs from there, over a
# memory image, and ignores its arguments; its manual pages render without
# a warning.
#
#   deb_contents.sh DEB SCRATCH_PARENT MAKE_IMAGE DOS_PROGRAMS PROGRAM...
# DOS_PROGRAMS: the built DOS programs, colon-separated, or "none".
set -euo pipefail
# A command that ends the script says so (a failed check goes through fail).
trap 'echo "FAIL: deb_contents.sh line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
deb=$1
scratch_parent=$2
make_image=$3
dos_programs=()
[ "$4" = none ] || IFS=: read -r -a dos_programs <<<"$4"
shift 4
programs=("$@")

mkdir -p "$scratch_parent"
root=$(mktemp -d "$scratch_parent/deb-root.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

failed=0
fail() { echo "FAIL: $*"; failed=1; }

expected=(usr/share/doc/census/copyright usr/share/doc/census/changelog.gz usr/share/doc/census/README.md.gz
          usr/share/bash-completion/completions/census-report usr/share/census/census-report.schema.json)
[ "${#dos_programs[@]}" -eq 0 ] || expected+=(usr/share/doc/census/CENSUS.TXT.gz)
for dos_program in "${dos_programs[@]}"; do expected+=("usr/share/census/$(basename "$dos_program")"); done
for program in "${programs[@]}"; do
  expected+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz")
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "$path is missing from $(basename "$deb")"
done
for program in "${programs[@]}"; do
  [ -x "$root/usr/bin/$program" ] || fail "usr/bin/$program is not executable"
done
description=$(dpkg-deb -f "$deb" Description)
for dos_program in "${dos_programs[@]}"; do
  name=$(basename "$dos_program")
  cmp -s "$root/usr/share/census/$name" "$dos_program" || fail "usr/share/census/$name differs from $dos_program"
  grep -qw "$name" <<<"$description" || fail "the package's description does not name $name"
done
for output in text JSON HTML --compare; do
  grep -qw -- "$output" <<<"$description" || fail "the package's description does not name census-report's $output"
done
schema_id=$(sed -n 's/^ *"\$id": "\(.*\)",$/\1/p' "$root/usr/share/census/census-report.schema.json")
[ "$schema_id" = file:///usr/share/census/census-report.schema.json ] ||
  fail "the schema's \$id is '$schema_id', not where the package installs it"
dead_links=$(zcat "$root/usr/share/doc/census/README.md.gz" | grep -o '\]([^)]*)' | grep -v '](https\?:' || true)
[ -z "$dead_links" ] || fail "the installed README links to what the package does not hold: $dead_links"
shipped=$(find "$root/usr/share/census" -type f -printf '%f\n' 2>/dev/null | sort | paste -sd' ')
wanted=$({ for p in "${dos_programs[@]}"; do basename "$p"; done; echo census-report.schema.json; } | sort | paste -sd' ')
[ "$shipped" = "$wanted" ] || fail "usr/share/census holds '$shipped', not '$wanted'"
version=$(dpkg-deb -f "$deb" Version)
while IFS='|' read -r doc first_line; do
  [ -f "$root/usr/share/doc/census/$doc.gz" ] || continue
  gzip -t "$root/usr/share/doc/census/$doc.gz" || { fail "usr/share/doc/census/$doc.gz is no gzip file"; continue; }
  # Whole, then its first line: head would stop reading, and zcat's broken
  # pipe end the script.
  text=$(zcat "$root/usr/share/doc/census/$doc.gz")
  got=${text%%$'\n'*}
  [ "$got" = "$first_line" ] || fail "usr/share/doc/census/$doc.gz begins '$got', not '$first_line'"
  if grep -q $'\r' <<<"$text"; then fail "usr/share/doc/census/$doc.gz has CR line ends"; fi
done <<TABLE
README.md|# census
CENSUS.TXT|CENSUS $version - count the units of the resident drivers
TABLE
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
  output=$("$root/usr/bin/census-report" --version) || fail "census-report --version fails"
  grep -qF "$version" <<<"$output" || fail "census-report --version prints '$output', not $version"
  # Read whole first: grep -q would stop reading, and the program's
  # broken pipe fail the test.
  help=$("$root/usr/bin/census-report" --help) || fail "census-report --help fails"
  grep -q 'census-report' <<<"$help" || fail "census-report --help prints no usage"
fi

for program in "${programs[@]}"; do
  page="$root/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $program.1.gz warns: $warnings"
done

[ "$failed" -eq 0 ] && echo "deb contents: ${#expected[@]} files in place; census runs from the package"
exit "$failed"
