@ECHO OFF
REM A child whose lines and status are not the EXPECT lines: the runner says so.
RUNCEN /N PROBE.COM
REM EXPECT: STATUS 41
