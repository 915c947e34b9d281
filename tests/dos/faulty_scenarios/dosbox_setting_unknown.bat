@ECHO OFF
REM DOSBOX: umb=true cycles=max
REM EXPECT: never run
