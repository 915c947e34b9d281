@ECHO OFF
REM A block without its closing entry cannot go through 4B00h, which copies
REM up to that entry: RUNCEN says so rather than close it.
REM ENV: KVR DS=67
REM BYTES: 1 A=1
REM NOEND
RUNCEN CENSUS.COM
REM EXPECT: STATUS 0
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
