@ECHO OFF
REM DOSBOX: umb=true xms=true
REM Drivers under names of their own, low and in upper memory (LH of a .COM
REM loads it low, with its environment high; LH of the small EXE loads it
REM high), as upper memory stands behind conventional memory (unlinked);
REM ZETA blanks the name in its memory block, and its environment names it:
REM 7 + 2 x 20 + 3 x 100 + 3 + 1 = 351, status 95.
COPY KVRDRV.COM ALPHA.COM > NUL
COPY KVRDRV.COM BETA.COM > NUL
COPY KVRDRV.EXE GAMMA.EXE > NUL
COPY KVRDRV.EXE DELTA.EXE > NUL
COPY KVRDRV.COM ZETA.COM > NUL
ALPHA 66 7
LH BETA 66 20 N2
LH GAMMA 66 100 N3
DELTA 66 3
ZETA 66 1 A
RUNCEN CENSUS.COM
KVRLIST > LIST.TXT
IF ERRORLEVEL 1 ECHO KVRLIST FAILED >> RESULT.TXT
KVRDUMP >> RESULT.TXT
REM EXPECT: STATUS 95
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
REM EXPECT: C:\KVRMEM.BIN: 1114096 bytes
