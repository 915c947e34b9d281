@ECHO OFF
REM A 64 KiB block with no NUL anywhere: one text, "XKVR DS=67" over and over,
REM that fills the whole segment.  No entry matches, so the default 66h; the
REM lookup has to end at offset FFFFh, where the guard behind the segment
REM (KVR DS=2F) and a wrap to offset 0 (no end at all) are both seen.
KVRDRV 66 100
KVRDRV 67 7
KVRDRV 2F 33
REM BYTES: 6553 XKVR DS=67
REM BYTES: 1 XKVR D
REM NOEND
REM ENVSIZE: 65536
RUNCEN /L CENSUS.COM
REM EXPECT: STATUS 100
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
