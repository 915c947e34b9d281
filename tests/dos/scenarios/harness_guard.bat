@ECHO OFF
REM The guard is where RUNCEN says: behind a block of 65,520 bytes with no NUL
REM it lies inside the segment, so the census reads it rightly and takes its
REM KVR DS=2F, as it would behind a 64 KiB block only if it left the segment.
KVRDRV 66 100
KVRDRV 67 7
KVRDRV 2F 33
REM BYTES: 6552 XKVR DS=67
REM NOEND
REM ENVSIZE: 65520
RUNCEN /L CENSUS.COM
REM EXPECT: STATUS 33
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
