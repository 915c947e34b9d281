@ECHO OFF
REM KVRLIST started in a block too small for its buffers and stack, as LH
REM into a small upper memory block would start it: status 1 (its one line
REM goes to standard error, which COMMAND.COM cannot redirect), nothing
REM listed, and the machine goes on.  The holes are sized past what its PSP
REM and file take (HOLE +n): DOSBox loads a .COM into a block 10h paragraphs
REM larger, the environment's copy takes a few paragraphs of the hole, and
REM KVRLIST needs 53h more for its variables, its 1 KiB buffer and its
REM 256-byte stack.  In a hole 70h past them it lists as in any other.
HOLE +2A KVRLIST.COM > SMALL.TXT
IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO STATUS 1 >> RESULT.TXT
TYPE SMALL.TXT >> RESULT.TXT
HOLE +48 KVRLIST.COM > SMALL.TXT
IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO STATUS 1 >> RESULT.TXT
TYPE SMALL.TXT >> RESULT.TXT
HOLE +70 KVRLIST.COM > LIST.TXT
IF NOT ERRORLEVEL 1 ECHO STATUS 0 >> RESULT.TXT
TYPE LIST.TXT >> RESULT.TXT
RUNCEN CENSUS.COM
REM EXPECT: STATUS 1
REM EXPECT: STATUS 1
REM EXPECT: STATUS 0
REM EXPECT: vector 66h: entry 0000:0198 holds F000:1060
REM EXPECT:       #  handler    linear  units  total  owner
REM EXPECT: end: F000:1060 (owner -) does not carry the signature:
REM EXPECT:      00 00 00 00 00 00 00 00 00 00 ".........." is not "KVR DRIVER"
REM EXPECT: total 0, exit status 0
REM EXPECT: STATUS 0
REM EXPECT: IVT SAME
REM EXPECT: MEMORY SAME
