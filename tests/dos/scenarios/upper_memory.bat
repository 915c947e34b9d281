@ECHO OFF
REM DOSBOX: umb=true xms=true
REM A driver loaded high (the small EXE, with LH) counts as one loaded low:
REM 3 + 2 x 50.  KVRDRV.EXE's block holds no 100 headers: it says so and
REM stays out of the chain.
KVRDRV 66 3
LH KVRDRV.EXE 66 50 N2
KVRDRV.EXE 66 1 N100 >> RESULT.TXT
IF ERRORLEVEL 1 ECHO REFUSED >> RESULT.TXT
RUNCEN CENSUS.COM
REM EXPECT: KVRDRV: its memory block cannot hold the headers
REM EXPECT: REFUSED
REM EXPECT: STATUS 103
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
