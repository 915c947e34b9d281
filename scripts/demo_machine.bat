@ECHO OFF
REM The demo's DOS machine: two resident drivers on vector 66h, of 100 and
REM 200 units (the second installed in front of the first), the census run
REM as a parent runs it, then a dump of this same machine for the host.
KVRDRV 66 100
KVRDRV 66 200
RUNCEN CENSUS.COM
IF NOT EXIST KVRLIST.COM GOTO DUMP
KVRLIST > LIST.TXT
:DUMP
KVRDUMP KVRMEM.BIN > DUMP.TXT
IF ERRORLEVEL 1 ECHO KVRDUMP FAILED >> RESULT.TXT
REM EXPECT: STATUS 44
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
