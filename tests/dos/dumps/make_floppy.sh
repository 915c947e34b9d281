#!/usr/bin/env bash
# Writes an empty 720 KiB FAT12 floppy image: 730,112 bytes free, too few
# for a memory dump of 1,114,096 bytes.
#
#   make_floppy.sh FILE
set -euo pipefail
file=$1

# bytes: printf-escaped little-endian fields of the boot sector, in order
boot_sector=(
  '\xEB\x3C\x90' 'KVRTEST '  # jump, OEM name
  '\x00\x02'                 # bytes per sector: 512
  '\x02'                     # sectors per cluster
  '\x01\x00'                 # reserved sectors
  '\x02'                     # FATs
  '\x70\x00'                 # root directory entries: 112
  '\xA0\x05'                 # sectors: 1440
  '\xF9'                     # media: 3.5" 720 KiB
  '\x03\x00'                 # sectors per FAT
  '\x09\x00' '\x02\x00'      # sectors per track, heads
  '\x00\x00\x00\x00' '\x00\x00\x00\x00'
  '\x00\x00\x29' '\x78\x56\x34\x12' 'NO NAME    ' 'FAT12   '
)
truncate -s 0 "$file"
truncate -s 737280 "$file"
printf '%b' "${boot_sector[@]}" | dd of="$file" conv=notrunc status=none
printf '\x55\xAA' | dd of="$file" bs=1 seek=510 conv=notrunc status=none
for fat_sector in 1 4; do  # the two FATs: media byte, then the end-of-chain entry
  printf '\xF9\xFF\xFF' | dd of="$file" bs=512 seek="$fat_sector" conv=notrunc status=none
done
