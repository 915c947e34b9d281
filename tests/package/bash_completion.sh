#!/usr/bin/env bash
# census-report's bash completion, sourced into a plain bash (no
# bash-completion package needed): after "-" it offers census-report's
# options, each of those its --help names and nothing else; after --vector,
# which takes a number, nothing; elsewhere the files that match.
#
#   bash_completion.sh COMPLETION CENSUS_REPORT SCRATCH_PARENT
set -euo pipefail
completion=$1
report=$2
scratch_parent=$3
mkdir -p "$scratch_parent"
work=$(mktemp -d "$scratch_parent/completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/dumps"
touch "$work/dumps/KVRMEM.BIN" "$work/dumps/KVRLOOP.BIN" "$work/dumps/other.img"

# Completes the words given after census-report (the last one being typed)
# in the dumps folder, and prints the offers one per line, sorted.
offers() {
  (
    cd "$work/dumps"
    # shellcheck disable=SC1090
    source "$completion"
    COMP_WORDS=("$report" "$@")
    COMP_CWORD=$#
    _census_report
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
  )
}

failed=0
while IFS='|' read -r words want; do
  read -r -a typed <<<"$words"
  [ "${words: -1}" = ' ' ] && typed+=("")
  got=$(offers "${typed[@]}" | paste -sd' ')
  [ "$got" = "$want" ] || { echo "FAIL: census-report $words<TAB> offers '$got', not '$want'"; failed=1; }
done <<'TABLE'
--|--compare --help --html --json --vector --version
--v|--vector --version
--j|--json
--x|
--vector |
--json KVR|KVRLOOP.BIN KVRMEM.BIN
o|other.img
--vector 67 K|KVRLOOP.BIN KVRMEM.BIN
TABLE

# Every option --help names is offered.
mapfile -t documented < <("$report" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
offered=$(offers -- | paste -sd' ')
for option in "${documented[@]}"; do
  [[ " $offered " == *" $option "* ]] || { echo "FAIL: --help names $option, the completion does not offer it"; failed=1; }
done

complete_line=$(grep -c '^complete -F _census_report census-report$' "$completion" || true)
[ "$complete_line" -eq 1 ] || { echo "FAIL: $completion does not register _census_report for census-report"; failed=1; }
[ "$failed" -eq 0 ] && echo "bash completion: options, --vector and image files as expected"
exit "$failed"
