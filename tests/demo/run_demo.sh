#!/usr/bin/env bash
# scripts/run-demo as a newcomer runs it, into a build folder of its own:
# it builds the main job alone (no test, benchmark, fuzzer or package is
# configured there) and tells its story: status 44 on DOS with the vector
# table and memory unchanged, the dump read on the host with status 44, the
# two drivers' headers listed, and KVRLIST's listing equal to the report's.
#
#   run_demo.sh SOURCE_DIR SCRATCH_PARENT
set -euo pipefail
source_dir=$1
scratch_parent=$2
mkdir -p "$scratch_parent"
work=$(mktemp -d "$scratch_parent/demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

output=$(CENSUS_BUILD="$work/build-demo" CENSUS_JOBS=2 "$source_dir/scripts/run-demo" 2>&1) || {
  echo "$output"
  echo "FAIL: scripts/run-demo ends with a failure"
  exit 1
}
echo "$output"

failed=0
cache=$work/build-demo/CMakeCache.txt
for option in CENSUS_TESTS CENSUS_BENCHMARKS CENSUS_FUZZERS CENSUS_PACKAGING; do
  grep -qx "$option:BOOL=OFF" "$cache" || { echo "FAIL: the demo's build has $option on"; failed=1; }
done
# What the story must say, each a fact of the demo's machine: two drivers of
# 200 and 100 units, so status 44; RUNCEN's two checks; the host's status.
while IFS= read -r line; do
  grep -qF -- "$line" <<<"$output" || { echo "FAIL: the demo never says: $line"; failed=1; }
done <<'LINES'
On DOS, CENSUS.COM exits with status 44
  IVT SAME: the interrupt vector table is byte for byte as before,
  MEMORY SAME: all memory from DOS's first memory block up to RUNCEN,
On this host, census over that dump exits with status 44, as CENSUS.COM did on DOS.
  | total 300, exit status 44
From its vector line on, census-report's listing is KVRLIST's, line for line.
LINES
units=$(sed -n 's/^  | \{7\}[0-9]  [0-9A-F:]\{9\}  [0-9A-F]\{6\}  *\([0-9]*\) .*/\1/p' <<<"$output" | paste -sd' ')
[ "$units" = "200 100 200 100" ] || { echo "FAIL: the listings show units '$units', not 200 then 100 in each"; failed=1; }
page=$work/build-demo/KVRMEM.html
grep -qF "census-report --html wrote $page (open it in a browser)." <<<"$output" ||
  { echo "FAIL: the demo does not say where its page is"; failed=1; }
{ head -c 15 "$page" | grep -qx '<!DOCTYPE html>' && grep -q 'data-address=' "$page"; } 2>/dev/null ||
  { echo "FAIL: $page is no page of the chain"; failed=1; }
[ "$failed" -eq 0 ] && echo "demo: the main job alone, and its story"
exit "$failed"
