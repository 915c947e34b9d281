@ECHO OFF
REM A driver that hooks 66h and ends without staying resident: DOS loads
REM KVRLIST into the memory it left, so that the vector points into
REM KVRLIST's own code, which the listing says; the census after it counts 0.
KVRDRV 66 5 X
KVRLIST > LIST.TXT
IF ERRORLEVEL 1 ECHO KVRLIST FAILED >> RESULT.TXT
RUNCEN CENSUS.COM
REM EXPECT: STATUS 0
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
