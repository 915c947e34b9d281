#!/bin/sh
# How long headless Chromium takes to open census-report's page of 40,000
# handlers (the browser tests' "many" page), as --dump-dom measures it: the
# page is laid out and its DOM written.
#
#   bench/page_benchmark.sh BUILD [RUNS]
#
# BUILD is a build folder holding census-report and the browser tests'
# page_images; RUNS (default 7) the number of openings timed.  Prints each
# time and the median, in seconds.
set -eu
build=${1:?usage: page_benchmark.sh BUILD [RUNS]}
runs=${2:-7}
chromium=${CENSUS_CHROMIUM:-/usr/bin/chromium-headless-shell}
[ -x "$chromium" ] || { echo "page_benchmark: $chromium is not installed" >&2; exit 77; }
[ -x "$build/tests/browser/page_images" ] || { echo "page_benchmark: $build has no browser tests' page_images" >&2; exit 77; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$build/tests/browser/page_images" "$folder"
"$build/src/census-report" --html "$folder/many.img" >"$folder/many.html"
sandbox=
[ "$(id -u)" -eq 0 ] && sandbox=--no-sandbox
i=0
while [ "$i" -lt "$runs" ]; do
  start=$(date +%s.%N)
  "$chromium" $sandbox --dump-dom "file://$folder/many.html" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$start $end" | awk '{ printf "%.2f\n", $2 - $1 }'
  i=$((i + 1))
done >"$folder/times"
cat "$folder/times"
sort -n "$folder/times" | awk '{ t[NR] = $1 } END { printf "median %.2f s of %d openings (%s bytes)\n", t[int((NR + 1) / 2)], NR, size }' \
  size="$(wc -c <"$folder/many.html")"
