@ECHO OFF
REM An ENVSIZE that the lines do not come to: the runner refuses the scenario.
REM ENV: A=1
REM ENVSIZE: 100
RUNCEN /L PROBE.COM
REM EXPECT: STATUS 42
