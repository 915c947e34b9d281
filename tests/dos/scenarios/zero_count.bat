@ECHO OFF
REM A driver counting 0 in the middle of the chain adds nothing; the walk goes on.
KVRDRV 66 5
KVRDRV 66 0
KVRDRV 66 9
RUNCEN CENSUS.COM
REM EXPECT: STATUS 14
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
