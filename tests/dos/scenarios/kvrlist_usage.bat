@ECHO OFF
REM KVRLIST /? prints its usage on standard output with status 0; an operand
REM that holds no number and an unknown switch are usage errors (status 2),
REM reported on standard error, so nothing reaches the redirected output.
KVRLIST /? > USAGE.TXT
IF NOT ERRORLEVEL 1 ECHO STATUS 0 >> RESULT.TXT
TYPE USAGE.TXT >> RESULT.TXT
KVRLIST XYZ > NONUMBER.TXT
IF ERRORLEVEL 2 IF NOT ERRORLEVEL 3 ECHO STATUS 2 >> RESULT.TXT
TYPE NONUMBER.TXT >> RESULT.TXT
KVRLIST /Q > SWITCH.TXT
IF ERRORLEVEL 2 IF NOT ERRORLEVEL 3 ECHO STATUS 2 >> RESULT.TXT
TYPE SWITCH.TXT >> RESULT.TXT
ECHO END >> RESULT.TXT
REM EXPECT: STATUS 0
REM EXPECT: usage: KVRLIST [HEX]
REM EXPECT: Lists the handlers the census counts on service vector HEX (else the
REM EXPECT: one KVR DS names, else 66), the program owning each, and the total.
REM EXPECT: STATUS 2
REM EXPECT: STATUS 2
REM EXPECT: END
