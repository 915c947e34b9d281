@ECHO OFF
REM DOSBOX: umb=true xms=true
REM OMICRON blanks the name in its memory block and frees its environment,
REM as most TSRs do, leaving its PSP naming the block: the programs after it
REM may take that block for their own environments, so nothing names
REM OMICRON any more, and both listings give its owner as "?".
REM 5 + 9 = 14.
COPY KVRDRV.COM ALPHA.COM > NUL
COPY KVRDRV.COM OMICRON.COM > NUL
ALPHA 66 5
OMICRON 66 9 A F
RUNCEN CENSUS.COM
KVRLIST > LIST.TXT
IF ERRORLEVEL 1 ECHO KVRLIST FAILED >> RESULT.TXT
KVRDUMP >> RESULT.TXT
REM EXPECT: STATUS 14
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
REM EXPECT: C:\KVRMEM.BIN: 1114096 bytes
