@ECHO OFF
REM The same driver that ends without staying resident, then a dump: the
REM vector points into the memory DOS gave KVRDUMP.
KVRDRV 66 5 X
KVRDUMP >> RESULT.TXT
REM EXPECT: C:\KVRMEM.BIN: 1114096 bytes
