@ECHO OFF
REM An ENVS line without its count: the runner refuses the scenario.
REM ENVS: A=1
RUNCEN /L PROBE.COM
REM EXPECT: STATUS 42
