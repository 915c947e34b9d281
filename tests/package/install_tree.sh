#!/usr/bin/env bash
# cmake --install lays out the host install under a scratch prefix:
# programs in bin/, manual pages in share/man/man1/, the DOS programs in
# share/census/, census-report's completion in share/bash-completion/, and
# none of the FreeDOS package's folders.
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
expected=(share/bash-completion/completions/census-report share/census/census-report.schema.json)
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
for folder in APPINFO BIN DOC SOURCE share/doc; do
  [ ! -e "$prefix/$folder" ] || fail "cmake --install made $folder, which belongs to a package only"
done
[ "$failed" -eq 0 ] && echo "install: ${#expected[@]} files in place"
exit "$failed"
