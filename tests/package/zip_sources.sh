#!/usr/bin/env bash
# SOURCE/CENSUS/SOURCES.ZIP, the FreeDOS package's sources: exactly the DOS
# programs' sources, BUILD.TXT and LICENSE.TXT, each source as written with
# CRLF line ends, ASCII within 80 columns and with the licence's copyright
# line, BUILD.TXT a DOS text, LICENSE.TXT the licence as one; and the nasm
# commands BUILD.TXT gives, run as they stand in a folder holding nothing
# but what SOURCES.ZIP unpacks (so an include named otherwise than its
# source names it is not found where names keep their case), make every
# program in BIN byte for byte, each from a source that says CPU 8086.
#
#   zip_sources.sh ZIP NASM LICENSE NAME=SOURCE...
set -euo pipefail
here=$(dirname "$0")
zip=$1
nasm=$2
license=$3
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/census-sources.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0
fail() { echo "FAIL: $*"; failed=1; }

unzip -p "$zip" SOURCE/CENSUS/SOURCES.ZIP > "$work/SOURCES.ZIP" || { fail "no SOURCE/CENSUS/SOURCES.ZIP in $zip"; exit 1; }
expected=(BUILD.TXT LICENSE.TXT)
for pair in "$@"; do expected+=("${pair%%=*}"); done
listed=$(diff <(printf '%s\n' "${expected[@]}" | sort) <(unzip -Z1 "$work/SOURCES.ZIP" | sort)) ||
  fail "SOURCES.ZIP holds other files than the sources, BUILD.TXT and LICENSE.TXT (< expected, > in it):"$'\n'"$listed"
bash "$here/zip_dos_format.sh" "$work/SOURCES.ZIP" >/dev/null || fail "SOURCES.ZIP is not one every DOS unzipper reads"

mkdir "$work/tree"
(cd "$work/tree" && unzip -q ../SOURCES.ZIP)
copyright=$(grep -m1 '^Copyright' "$license") || { fail "$license names no copyright holder"; exit 1; }
for pair in "$@"; do
  name=${pair%%=*}
  source=${pair#*=}
  cmp -s "$work/tree/$name" <(sed 's/$/\r/' "$source") || fail "$name is not $source with CRLF line ends"
  # An editor on an 80-column DOS screen shows each line whole.
  LC_ALL=C awk -v name="$name" '
    { sub(/\r$/, "") }
    /[^ -~]/ { printf "FAIL: %s line %d holds a byte that is not printable ASCII\n", name, NR; failed = 1 }
    length($0) > 80 { printf "FAIL: %s line %d is %d columns wide\n", name, NR, length($0); failed = 1 }
    END { exit failed }' "$work/tree/$name" || failed=1
  grep -qF "$copyright" "$work/tree/$name" || fail "$name does not say '$copyright'"
done
bash "$here/dos_text.sh" "$work/tree/BUILD.TXT" BUILD.TXT >/dev/null || fail "BUILD.TXT is not a DOS text"
cmp -s "$work/tree/LICENSE.TXT" <(sed 's/$/\r/' "$license") || fail "LICENSE.TXT is not $license with CRLF line ends"
bash "$here/dos_text.sh" "$work/tree/LICENSE.TXT" LICENSE.TXT >/dev/null || fail "LICENSE.TXT is not a DOS text"
mapfile -t commands < <(tr -d '\r' < "$work/tree/BUILD.TXT" | sed -n 's/^ *\(nasm .*\)$/\1/p')
[ "${#commands[@]}" -gt 0 ] || fail "BUILD.TXT gives no nasm command"
for command in "${commands[@]}"; do
  read -r -a words <<<"$command"
  source_name=${words[-1]}
  grep -qiE '^[[:space:]]*cpu[[:space:]]+8086' "$work/tree/$source_name" || fail "$source_name does not say CPU 8086"
  (cd "$work/tree" && "$nasm" "${words[@]:1}") || fail "'$command' fails"
done
mkdir "$work/bin"
(cd "$work/bin" && unzip -q "$zip" 'BIN/*')
for program in "$work/bin/BIN"/*; do
  name=$(basename "$program")
  if [ ! -f "$work/tree/$name" ]; then
    fail "BUILD.TXT makes no $name"
  elif ! cmp -s "$work/tree/$name" "$program"; then
    fail "BUILD.TXT's $name differs from BIN/$name"
  fi
done
[ "$failed" -eq 0 ] && echo "sources: ${#expected[@]} CRLF files; BUILD.TXT makes the ${#commands[@]} programs in BIN"
exit "$failed"
