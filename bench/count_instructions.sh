#!/usr/bin/env bash
# Instructions per driver visited by the host census, counted by callgrind
# (repeatable on a busy machine, unlike time).  Each figure is the difference
# between two chain lengths divided by the difference in drivers, so the
# start-up and the reading of the image cancel out.
#
#   count_instructions.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions SHAPE DRIVERS: callgrind's total for one run of the census
instructions() {
  local image="$work/$1-$2.img"
  "$build/tools/make_image" "$1" "$2" "$image"
  KVR_MEMORY_IMAGE="$image" valgrind --tool=callgrind --callgrind-out-file="$work/out" \
    "$build/src/census" 2>&1 >/dev/null | awk '/Collected/ { print $NF }'
}

per_driver() {  # SHAPE FROM TO
  local from to
  from=$(instructions "$1" "$2")
  to=$(instructions "$1" "$3")
  awk -v a="$from" -v b="$to" -v n="$(($3 - $2))" 'BEGIN { printf "%.1f", (b - a) / n }'
}

acyclic=$(per_driver chain 10000 40000)
looping=$(per_driver loop 10000 40000)
acyclic_short=$(per_driver chain 1000 10000)
looping_short=$(per_driver loop 1000 10000)
# Brent's marks move at powers of two: a loop just past one costs the most.
looping_worst=$(per_driver loop 16385 32769)

verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t ? "within" : "OVER") }'; }
ratio=$(awk -v a="$acyclic" -v l="$looping" 'BEGIN { printf "%.2f", l / a }')
worst_ratio=$(awk -v a="$acyclic" -v l="$looping_worst" 'BEGIN { printf "%.2f", l / a }')

cat <<REPORT
Instructions per driver visited (host census, callgrind):
  acyclic chain, 10,000 -> 40,000 drivers:       $acyclic  ($(verdict "$acyclic" 32) the target of 32)
  acyclic chain,  1,000 -> 10,000 drivers:       $acyclic_short  (linear: the same cost per driver)
  looping back to the first, 10,000 -> 40,000:   $looping  ($ratio x acyclic, $(verdict "$ratio" 4) the target of 4 x)
  looping back to the first,  1,000 -> 10,000:   $looping_short
  looping back, worst case 16,385 -> 32,769:     $looping_worst  ($worst_ratio x acyclic)
REPORT
