#!/usr/bin/env bash
# A dump of a real DOS for the differential suite: FreeDOS 1.2 booted in
# QEMU from a floppy of its own, with HIMEMX and JEMM386 (DOS in the HMA,
# upper memory by paging, the CPU in V86 mode), two KVR drivers of 100 and
# 200 units (the second loaded high), then KVRDUMP, whose file is copied
# out to OUTPUT.  Where FreeDOS's files, QEMU or mtools are absent it says
# so in one line and makes nothing (the suite's freedos group then skips).
#
#   freedos_dump.sh FREEDOS_DIR DOS_PROGRAMS_DIR OUTPUT
set -euo pipefail
freedos=$1 dos=$2 output=$3
rm -f "$output"
for tool in qemu-system-i386 mformat mcopy timeout setsid; do
  command -v "$tool" >/dev/null || { echo "freedos dump: none made: no $tool"; exit 0; }
done
for file in bin/KERNEL.SYS bin/COMMAND.COM bin/FDAPM.COM bin/HIMEMX.EXE bin/JEMM386.EXE boot-sector-1440k.bin; do
  [ -f "$freedos/$file" ] || { echo "freedos dump: none made: no FreeDOS 1.2 $file in $freedos"; exit 0; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
floppy=$work/fd.img
mformat -C -i "$floppy" -f 1440 -B "$freedos/boot-sector-1440k.bin" -v FREEDOS ::
printf '%s\r\n' 'DOS=HIGH,UMB' 'DEVICE=A:\HIMEMX.EXE' 'DEVICE=A:\JEMM386.EXE NOEMS X=TEST' \
  'SHELL=A:\COMMAND.COM A:\ /E:512 /P=A:\AUTOEXEC.BAT' >"$work/CONFIG.SYS"
printf '%s\r\n' '@ECHO OFF' 'KVRDRV 66 100' 'LH KVRDRV 66 200' 'KVRDUMP A:\KVRMEM.BIN' 'FDAPM POWEROFF' >"$work/AUTOEXEC.BAT"
mcopy -i "$floppy" "$freedos"/bin/{KERNEL.SYS,COMMAND.COM,FDAPM.COM,HIMEMX.EXE,JEMM386.EXE} \
  "$dos/KVRDRV.COM" "$dos/KVRDUMP.COM" "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" ::
# in a process group of its own, so that the timeout ends QEMU too
setsid timeout -k 5 120 qemu-system-i386 -m 16 -drive "file=$floppy,format=raw,if=floppy" -boot a \
  -display none -monitor none -serial none -no-reboot </dev/null >"$work/qemu.log" 2>&1 ||
  { cat "$work/qemu.log"; echo "freedos dump: QEMU did not end by itself"; exit 1; }
mcopy -i "$floppy" ::KVRMEM.BIN "$output" ||
  { echo "freedos dump: KVRDUMP wrote no A:\\KVRMEM.BIN"; exit 1; }
echo "freedos dump: $(stat -c %s "$output") bytes in $output"
