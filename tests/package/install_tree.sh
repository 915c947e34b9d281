#!/usr/bin/env bash
# cmake --install lays out the host install under a scratch prefix:
# programs in bin/, manual pages in share/man/man1/, the DOS programs in
# share/census/, census-report's completion in share/bash-completion/, the
# copyright, changelog, README and DOS manual in share/doc/census/, and
# none of the FreeDOS package's folders; every file the manual pages' FILES
# name is one of this install, under its prefix, and so is the schema's $id
# and every path the installed README names.
#
#   install_tree.sh BUILD_DIR SCRATCH_PARENT DOS_PROGRAMS PROGRAM...
# DOS_PROGRAMS: the built DOS programs, colon-separated, or "none".
set -euo pipefail
build=$1
scratch_parent=$2
dos_programs=()
[ "$3" = none ] || IFS=: read -r -a dos_programs <<<"$3"
shift 3

mkdir -p "$scratch_parent"
prefix=$(mktemp -d "$scratch_parent/install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
fail() { echo "FAIL: $*"; failed=1; }
expected=(share/bash-completion/completions/census-report share/doc/census/copyright
          share/doc/census/changelog.gz share/doc/census/README.md.gz share/census/census-report.schema.json)
[ "${#dos_programs[@]}" -eq 0 ] || expected+=(share/doc/census/CENSUS.TXT.gz)
for dos_program in "${dos_programs[@]}"; do expected+=("share/census/$(basename "$dos_program")"); done
for program in "$@"; do
  expected+=("bin/$program" "share/man/man1/$program.1.gz")
done
for path in "${expected[@]}"; do
  [ -f "$prefix/$path" ] || fail "cmake --install put no $path under the prefix"
done
for dos_program in "${dos_programs[@]}"; do
  name=$(basename "$dos_program")
  cmp -s "$prefix/share/census/$name" "$dos_program" || fail "share/census/$name differs from $dos_program"
done
for folder in APPINFO BIN DOC SOURCE; do
  [ ! -e "$prefix/$folder" ] || fail "cmake --install made $folder, which belongs to a package only"
done
schema_id=$(sed -n 's/^ *"\$id": "\(.*\)",$/\1/p' "$prefix/share/census/census-report.schema.json")
[ "$schema_id" = "file://$prefix/share/census/census-report.schema.json" ] ||
  fail "the schema's \$id is '$schema_id', not where the install put it"
readme=$(zcat "$prefix/share/doc/census/README.md.gz")
! grep -q '\]([^h)][^)]*)' <<<"$readme" || fail "the installed README links into the source tree"
while read -r path; do
  [ -f "$path" ] || fail "the installed README names $path, which the install did not make"
done < <(grep -o "$prefix/[^ )|]*" <<<"$readme" | sort -u)
named=0
for program in "$@"; do
  page="$prefix/share/man/man1/$program.1.gz"
  [ -f "$page" ] || continue
  # The .I lines of FILES, each a path.
  while read -r path; do
    named=$((named + 1))
    case $path in
      "$prefix"/*) [ -f "$path" ] || fail "$program.1's FILES names $path, which the install did not make" ;;
      *) fail "$program.1's FILES names $path, outside the prefix $prefix" ;;
    esac
  done < <(zcat "$page" | awk '/^\.SH/ { in_files = ($2 == "FILES") } in_files && /^\.I / { print $2 }')
done
[ "$named" -gt 0 ] || fail "the manual pages' FILES name no file"
[ "$failed" -eq 0 ] && echo "install: ${#expected[@]} files in place; FILES names $named of them"
exit "$failed"
