@ECHO OFF
REM A 64 KiB block with no NUL anywhere: KVR DS=, white space up to offset
REM FFFCh, then "67" at FFFDh-FFFEh and a "1" at FFFFh.  Offset FFFFh ends the
REM text, so the value is 67h; a census that read that byte would take 671h.
KVRDRV 66 100
KVRDRV 67 7
KVRDRV 2F 33
REM BYTES: 1 KVR DS=
REM BYTES: 65526 \x20
REM BYTES: 1 671
REM NOEND
REM ENVSIZE: 65536
RUNCEN /L CENSUS.COM
REM EXPECT: STATUS 7
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
