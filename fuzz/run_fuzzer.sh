#!/usr/bin/env bash
# Runs one fuzzer for a while over its seeds, keeping what it finds in CORPUS.
#
#   run_fuzzer.sh FUZZER SEEDS CORPUS SECONDS [libFuzzer options...]
set -euo pipefail
# Paths are taken from where it is called, before it moves beside CORPUS
# (where libFuzzer's -jobs write their logs).
here=$(cd "$(dirname "$0")" && pwd)
fuzzer=$(realpath "$1") seeds=$(realpath "$2") corpus=$(realpath -m "$3") seconds=$4
shift 4
mkdir -p "$corpus"
cd "$corpus/.."
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict="$here/census.dict" -print_final_stats=1 "$@" "$corpus" "$seeds"
