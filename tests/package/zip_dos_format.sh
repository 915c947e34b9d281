#!/usr/bin/env bash
# Every entry of the FreeDOS zip is one that any DOS unzipper reads, old
# PKUNZIP and small readers that walk the local headers included: stored
# or deflated, needing at most version 2.0 to extract, not encrypted, made
# under MS-DOS, with its sizes in its own header (no trailing data
# descriptor) and nothing Zip64.
#
#   zip_dos_format.sh ZIP
set -euo pipefail
zip=$1

zipinfo -v "$zip" | LC_ALL=C awk '
  function check() {
    if (name == "") return
    if (origin !~ /^MS-DOS/) { printf "FAIL: %s made under \"%s\", not MS-DOS\n", name, origin; failed = 1 }
    if (method != "none (stored)" && method != "deflated") { printf "FAIL: %s compressed by \"%s\"\n", name, method; failed = 1 }
    if (version + 0 > 2.0) { printf "FAIL: %s needs version %s to extract\n", name, version; failed = 1 }
    if (trailer != "no") { printf "FAIL: %s has its sizes after its data (extended local header: %s)\n", name, trailer; failed = 1 }
    if (security != "not encrypted") { printf "FAIL: %s is %s\n", name, security; failed = 1 }
    entries++
  }
  /^Central directory entry #/ { check(); name = ""; expect_name = 1; next }
  expect_name && NF > 0 && !/^-+$/ { name = $1; expect_name = 0; next }
  { line = $0; sub(/^ +/, "", line); value = line; sub(/^[^:]*: +/, "", value) }
  line ~ /^file system or operating system of origin:/ { origin = value }
  line ~ /^compression method:/ { method = value }
  line ~ /^minimum software version required to extract:/ { version = value }
  line ~ /^extended local header:/ { trailer = value }
  line ~ /^file security status:/ { security = value }
  /Zip64|zip64/ { printf "FAIL: Zip64 record: %s\n", $0; failed = 1 }
  END {
    check()
    if (entries == 0) { print "FAIL: no entries read"; failed = 1 }
    if (!failed) printf "zip format: %d entries any DOS unzipper reads\n", entries
    exit failed
  }'
