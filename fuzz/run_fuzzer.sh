#!/usr/bin/env bash
# Runs one fuzzer for a while over its seeds, keeping what it finds in CORPUS.
#
#   run_fuzzer.sh FUZZER SEEDS CORPUS SECONDS [libFuzzer options...]
set -euo pipefail
fuzzer=$1 seeds=$2 corpus=$3 seconds=$4
shift 4
mkdir -p "$corpus"
cd "$corpus/.."
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$(dirname "$0")/census.dict" -print_final_stats=1 "$@" "$corpus" "$seeds"
