@ECHO OFF
REM DOSBOX: umb=true xms=true
REM The chain's first driver, in upper memory, has a misspelt signature: the
REM walk ends at once, and what lies beyond it is listed with its owners,
REM upper memory linked into the chain this time.  ETA, high, blanks the
REM name in its memory block.  The census counts 0.
COPY KVRDRV.COM ALPHA.COM > NUL
COPY KVRDRV.EXE GAMMA.EXE > NUL
COPY KVRDRV.EXE ETA.EXE > NUL
COPY KVRDRV.EXE EPSILON.EXE > NUL
ALPHA 66 5
LH GAMMA 66 11 N2
LH ETA 66 2 A
LH EPSILON 66 9 S
UMBLINK 1
IF NOT ERRORLEVEL 1 ECHO UMB NOT LINKED >> RESULT.TXT
RUNCEN CENSUS.COM
KVRLIST > LIST.TXT
IF ERRORLEVEL 1 ECHO KVRLIST FAILED >> RESULT.TXT
KVRDUMP >> RESULT.TXT
REM EXPECT: STATUS 0
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
REM EXPECT: C:\KVRMEM.BIN: 1114096 bytes
