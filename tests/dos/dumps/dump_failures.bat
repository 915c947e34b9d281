@ECHO OFF
REM A 720 KiB floppy holds too little for a dump: the partial file goes.
IMGMOUNT A C:\FLOPPY.IMG -t floppy > NUL
KVRDUMP A:\KVRMEM.BIN >> RESULT.TXT
IF ERRORLEVEL 1 ECHO STATUS 1 >> RESULT.TXT
IF EXIST A:\KVRMEM.BIN ECHO PARTIAL DUMP LEFT >> RESULT.TXT
REM A file of the user's on that floppy, named for the dump: the dump that
REM does not fit leaves it as it was, and no temporary file.
ECHO The user's notes.> A:\NOTES.TXT
KVRDUMP A:\NOTES.TXT >> RESULT.TXT
IF ERRORLEVEL 1 ECHO STATUS 1 >> RESULT.TXT
TYPE A:\NOTES.TXT >> RESULT.TXT
IF EXIST A:\KVRDUMP.$$$ ECHO TEMPORARY FILE LEFT >> RESULT.TXT
REM An existing file, named for a dump that fits, is replaced by it.
COPY A:\NOTES.TXT C:\OLD.BIN > NUL
KVRDUMP OLD.BIN >> RESULT.TXT
IF NOT ERRORLEVEL 1 ECHO STATUS 0 >> RESULT.TXT
REM Standard output redirected into the file the dump would be: refused,
REM nothing written but the one line, which goes there.
KVRDUMP > KVRMEM.BIN
IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO STATUS 1 >> RESULT.TXT
TYPE KVRMEM.BIN >> RESULT.TXT
KVRDUMP C:\REDIR.BIN > REDIR.BIN
IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO STATUS 1 >> RESULT.TXT
TYPE REDIR.BIN >> RESULT.TXT
REM A folder that does not exist: nothing can be created.
KVRDUMP C:\NO\SUCH\DUMP.BIN >> RESULT.TXT
IF ERRORLEVEL 1 ECHO STATUS 1 >> RESULT.TXT
REM A name of its own, with blanks around it: the line names the file as DOS has it.
KVRDUMP    other.bin   >> RESULT.TXT
IF NOT ERRORLEVEL 1 ECHO STATUS 0 >> RESULT.TXT
REM A name longer than a directory entry holds: DOS cuts it to 8.3.
KVRDUMP ABCDEFGHIJKL.BINARY >> RESULT.TXT
IF NOT ERRORLEVEL 1 ECHO STATUS 0 >> RESULT.TXT
REM A name relative to the current folder: the line gives its full name.
MD SUB
CD SUB
C:\KVRDUMP ..\up.bin >> ..\RESULT.TXT
CD ..
REM The usage, asked for: status 0 and no file.
KVRDUMP /? >> RESULT.TXT
IF NOT ERRORLEVEL 1 ECHO STATUS 0 >> RESULT.TXT
REM Any other switch is a usage error: status 2 and no file.
KVRDUMP /X >> RESULT.TXT
IF ERRORLEVEL 2 ECHO STATUS 2 >> RESULT.TXT
KVRDUMP /?X >> RESULT.TXT
IF ERRORLEVEL 2 ECHO STATUS 2 >> RESULT.TXT
REM A device is no file: refused before a byte goes to it, status 1.
KVRDUMP NUL >> RESULT.TXT
IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO STATUS 1 >> RESULT.TXT
REM A wildcard, and a second operand (the usage asked for after a name among
REM them), are usage errors: status 2 and no file.
KVRDUMP -? >> RESULT.TXT
IF ERRORLEVEL 2 ECHO STATUS 2 >> RESULT.TXT
KVRDUMP F.BIN /? >> RESULT.TXT
IF ERRORLEVEL 2 ECHO STATUS 2 >> RESULT.TXT
REM KVRLIST's listing redirected onto a floppy with one 1 KiB cluster free:
REM a hundred handler lines cannot all be written, and it says so with status 1.
IMGMOUNT B C:\FULL.IMG -t floppy > NUL
COPY C:\FILL.IMG B:\ > NUL
KVRDRV 66 1 N100
KVRLIST > B:\LIST.TXT
IF ERRORLEVEL 2 ECHO LISTING STATUS 2 OR MORE >> RESULT.TXT
IF ERRORLEVEL 1 IF NOT ERRORLEVEL 2 ECHO LISTING STATUS 1 >> RESULT.TXT
IF NOT ERRORLEVEL 1 ECHO LISTING STATUS 0 >> RESULT.TXT
REM EXPECT: A:\KVRMEM.BIN: disk full; what was written is deleted
REM EXPECT: STATUS 1
REM EXPECT: A:\NOTES.TXT: disk full; what was written is deleted
REM EXPECT: STATUS 1
REM EXPECT: The user's notes.
REM EXPECT: C:\OLD.BIN: 1114096 bytes
REM EXPECT: STATUS 0
REM EXPECT: STATUS 1
REM EXPECT: KVRMEM.BIN: standard output may be this file; nothing written
REM EXPECT: STATUS 1
REM EXPECT: C:\REDIR.BIN: standard output may be this file; nothing written
REM EXPECT: C:\NO\SUCH\DUMP.BIN: cannot create the file
REM EXPECT: STATUS 1
REM EXPECT: C:\OTHER.BIN: 1114096 bytes
REM EXPECT: STATUS 0
REM EXPECT: C:\ABCDEFGH.BIN: 1114096 bytes
REM EXPECT: STATUS 0
REM EXPECT: C:\UP.BIN: 1114096 bytes
REM EXPECT: usage: KVRDUMP [FILE]
REM EXPECT: Writes memory from 0000:0000 to FFFF:FFFF (1114096 bytes) to FILE,
REM EXPECT: KVRMEM.BIN when none is named.
REM EXPECT: STATUS 0
REM EXPECT: /X: unknown switch
REM EXPECT: usage: KVRDUMP [FILE]
REM EXPECT: Writes memory from 0000:0000 to FFFF:FFFF (1114096 bytes) to FILE,
REM EXPECT: KVRMEM.BIN when none is named.
REM EXPECT: STATUS 2
REM EXPECT: /?X: unknown switch
REM EXPECT: usage: KVRDUMP [FILE]
REM EXPECT: Writes memory from 0000:0000 to FFFF:FFFF (1114096 bytes) to FILE,
REM EXPECT: KVRMEM.BIN when none is named.
REM EXPECT: STATUS 2
REM EXPECT: NUL: a device, not a file; nothing written
REM EXPECT: STATUS 1
REM EXPECT: -?: ? and * are wildcards, not a file name
REM EXPECT: usage: KVRDUMP [FILE]
REM EXPECT: Writes memory from 0000:0000 to FFFF:FFFF (1114096 bytes) to FILE,
REM EXPECT: KVRMEM.BIN when none is named.
REM EXPECT: STATUS 2
REM EXPECT: F.BIN /?: one operand at most
REM EXPECT: usage: KVRDUMP [FILE]
REM EXPECT: Writes memory from 0000:0000 to FFFF:FFFF (1114096 bytes) to FILE,
REM EXPECT: KVRMEM.BIN when none is named.
REM EXPECT: STATUS 2
REM EXPECT: LISTING STATUS 1
