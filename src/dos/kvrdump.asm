; Copyright (c) 2026 census developers.  MIT License (LICENSE.TXT).
;
; KVRDUMP.COM: writes the whole real-mode address space to a file, for the
; chain report on another machine.
;
;   KVRDUMP [FILE]          FILE defaults to KVRMEM.BIN
;   KVRDUMP /?              prints the usage and writes nothing
;
; The file holds 0000:0000 up to FFFF:FFFF in linear order: 10FFF0h bytes,
; byte i at linear address i, the memory image that the host census and
; census-report read.  The first MiB goes out in 32 blocks of 32 KiB, each
; from its own segment at offset 0; the 65520 bytes above it from FFFF:0010.
; Only INT 21h is used: 25h (INT 23h and 24h), 30h version, 3Ch create, 3Dh
; open, 3Eh close, 40h write, 41h delete, 42h seek, 4400h device
; information, 56h rename, 5700h file time, 60h true name.
;
; The dump is written under the name KVRDUMP.$$$ in FILE's directory and
; takes FILE's name (an existing FILE deleted first) only once it is whole
; and closed, so that a dump that fails leaves an existing FILE as it was.
; On success it prints "FILE: 1114096 bytes" and exits with status 0, FILE
; being the name DOS gave the file (function 60h, DOS 3 and later: a name
; too long for its directory entry is cut short, ABCDEFGHIJKL.BINARY is
; written as C:\ABCDEFGH.BIN), or on DOS 2 the name as given.  It writes
; only files: a name that DOS opens as a character device (NUL, PRN,
; CLOCK$; bit 7 of what function 4400h gives for the handle) is refused
; with one line and status 1, and so is an existing FILE that standard
; output writes (KVRDUMP > KVRMEM.BIN), as far as DOS shows it: handle 1 a
; file with FILE's size, date and time, and FILE named KVRDUMP.$$$
; itself.  On any failure (the file cannot be created, a write fails, a
; write is short because the disk is full, the close or the rename fails,
; Ctrl-C or Ctrl-Break, INT 23h, stops it) it
; prints one line saying what failed, naming the file as given, and what
; became of what it wrote (deleted, or the name it is left under), and
; exits with status 1, so that no truncated dump is left to pass for a
; whole one.  A drive's critical error (INT 24h: a write-protected disk, a
; sector that fails) is answered Fail, on DOS 3 and later, so that the call
; fails and no "Abort, Retry, Ignore, Fail?" stops a batch file.  Usage
; errors, each one line naming the operand, then the usage, status 2, no
; file written: an operand that begins with "/" other than "/?", a name
; with a wildcard ("?" or "*"), and a second operand ("/?" after a name
; among them).  Messages go to standard output, which COMMAND.COM can
; redirect (standard error it cannot).
;
; Memory: it checks at once that its block (up to the paragraph at PSP:0002)
; holds its variables, its buffers and its stack (MEMORY_PARAGRAPHS from the
; PSP on), and moves SP into it: DOSBox sets SP to FFFEh whatever the
; block's size, FreeDOS to the block's end, and FreeDOS's loader writes 24
; bytes below that before the first instruction, over the end of the file
; in a block that ends there (so that the too little memory path reads
; nothing near the file's end).  In too little memory it says "KVRDUMP: not
; enough memory", from a stack in the PSP's FCBs and command tail, and ends
; with status 1.  Writes go only to its own block.
;
; No C++ function does this: the host side of the dump is the reading of
; it, platform::load_memory_image.

        CPU 8086
        BITS 16
        ORG 100h

%include "DOS.INC"

BLOCK_BYTES             equ 8000h
BLOCK_PARAGRAPHS        equ BLOCK_BYTES / 16
LOW_BLOCKS              equ 32          ; 32 x 32 KiB: the first MiB
HIGH_SEGMENT            equ 0FFFFh
HIGH_OFFSET             equ 0010h       ; FFFF:0010 is linear 100000h
HIGH_BYTES              equ 0FFF0h      ; up to FFFF:FFFF
TRUE_NAME_BYTES         equ 128         ; DOS_TRUE_NAME's buffer
TEMPORARY_NAME_BYTES    equ 128 + 12    ; the operand's folder and the name
STACK_SIZE              equ 256         ; the deepest call, DOS's and an
                                        ; interrupt's frames on it
SMALL_STACK_TOP         equ 100h        ; in too little memory: below the
                                        ; command tail, over the FCBs
NO_HANDLE               equ 0FFFFh      ; the dump's handle once closed

DUMPED                  equ 0           ; exit statuses
NOT_DUMPED              equ 1
USAGE_ERROR             equ 2

; What stands on the disk, for a failure to clean up (the variable stage).
NOTHING_WRITTEN         equ 0
WRITING                 equ 1           ; KVRDUMP.$$$, to be deleted
WHOLE_UNNAMED           equ 2           ; KVRDUMP.$$$ whole, FILE deleted:
                                        ; to be kept
SETTLED                 equ 3           ; named, or the failure cleaned up:
                                        ; Ctrl-C changes nothing now

; Writes the dump, or says why not; never returns.
start:
        cld
        TAKE_OWN_STACK too_little, stack_top
        mov word [dump_handle], NO_HANDLE
        mov byte [stage], NOTHING_WRITTEN
        mov ax, DOS_SET_VECTOR << 8 | BREAK_VECTOR
        mov dx, on_break                ; DOS puts back its own at the exit
        int 21h
        mov ax, DOS_VERSION << 8
        int 21h                         ; AL = major version, 0 on DOS 1
        cmp al, 3
        jb .no_fail_answer              ; DOS 2 knows no Fail
        mov ax, DOS_SET_VECTOR << 8 | CRITICAL_ERROR_VECTOR
        mov dx, on_critical_error
        int 21h
.no_fail_answer:
        call find_operand
        mov [file_name], dx
        mov [file_name_length], cx
        mov si, operands_text
        jc usage_error
        mov bx, dx
        cmp byte [bx], '/'
        je switch
        call has_wildcard
        mov si, wildcard_text
        jc usage_error

        call check_target
        jc fail
        call make_temporary_name
        jc fail
        mov ah, DOS_CREATE
        xor cx, cx                      ; normal attributes
        mov dx, temporary_name
        int 21h
        mov si, cannot_create_text
        jc fail
        mov [dump_handle], ax
        mov byte [stage], WRITING

        mov bx, ax
        call write_address_space
        jc fail
        call close_dump
        mov si, close_failed_text
        jc fail
        call name_dump
        jc fail
        mov byte [stage], SETTLED

        call take_true_name
        mov si, success_text
        xor bp, bp
        call print_result_line
        mov ax, DOS_TERMINATE << 8 | DUMPED
        int 21h

; The one line for a block too small for the variables and the stack, from
; a stack in the PSP, which every block holds; nothing hooked yet.
;   never returns
too_little:
        mov sp, SMALL_STACK_TOP
        mov dx, too_little_text
        call print_text
        mov ax, DOS_TERMINATE << 8 | NOT_DUMPED
        int 21h

; BX = the operand, which begins with "/"; CX = its length.
switch:
        cmp cx, 2
        jne .unknown
        cmp byte [bx+1], '?'
        jne .unknown
        call print_usage
        mov ax, DOS_TERMINATE << 8 | DUMPED
        int 21h
.unknown:
        mov si, unknown_switch_text
        ; and on into usage_error

; SI = what is wrong with the operands.
usage_error:
        xor bp, bp
        call print_result_line
        call print_usage
        mov ax, DOS_TERMINATE << 8 | USAGE_ERROR
        int 21h

; INT 23h: Ctrl-C or Ctrl-Break, which DOS raises from within a call, on the
; program's stack, with the registers of that call (DS perhaps the segment
; being written).  Before the dump has its name it ends the run as a
; failure does; after, or once a failure has cleaned up, the call goes on
; (IRET: DOS runs it again), so that the one line says what stands.
on_break:
        sti
        push cs
        pop ds
        cmp byte [stage], SETTLED
        jne .stop
        iret
.stop:
        push cs
        pop ss                          ; no interrupt before the next one
        mov sp, stack_top
        push cs
        pop es
        cld
        mov si, stopped_text
        ; and on into fail

; SI = what failed; cleans up what the stage says stands on the disk, says
; so, and ends with status 1.
;   never returns
fail:
        cmp word [dump_handle], NO_HANDLE
        je .closed
        call close_dump                 ; a failed close changes nothing here
.closed:
        xor bp, bp                      ; nothing was written
        mov al, [stage]
        cmp al, WHOLE_UNNAMED
        je .left
        cmp al, WRITING
        jne .say
        mov ah, DOS_DELETE
        mov dx, temporary_name
        int 21h
        mov bp, deleted_text
        jnc .say
.left:
        mov bp, left_text
.say:
        mov byte [stage], SETTLED
        call print_result_line
        mov ax, DOS_TERMINATE << 8 | NOT_DUMPED
        int 21h

; INT 24h: a drive's critical error, answered Fail, so that the call that
; met it fails with CF set and the failure above cleans up; no prompt.
;   out: AL = CRITICAL_FAIL
on_critical_error:
        mov al, CRITICAL_FAIL
        iret

; The operand of the command tail, made a NUL-terminated name in place, or
; the default name when there is none.
;   in:  the PSP's command tail at COMMAND_TAIL, ended by CR
;   out: DX = the name, CX = its length, CF clear; CF set when more than
;        one operand follows, DX and CX then all of them, from the first to
;        the end of the last (NUL-terminated), for the message
;   clobbers AX, BX, SI, DI
find_operand:
        mov si, COMMAND_TAIL
        call skip_blanks
        mov dx, si
        xor bx, bx                      ; the operands past the first
.operand:
        call skip_word
        mov di, si                      ; the end of the operands so far
        call skip_blanks
        call is_line_end
        je .end
        inc bx
        jmp .operand
.end:
        mov byte [di], 0
        mov cx, di
        sub cx, dx
        jnz .given
        mov dx, default_name
        mov cx, DEFAULT_NAME_LENGTH
.given:
        neg bx                          ; CF: a second operand
        ret

; SI past spaces and tabs.
;   out: SI at the first other character, AL = it
skip_blanks:
        lodsb
        cmp al, ' '
        je skip_blanks
        cmp al, 9
        je skip_blanks
        dec si
        ret

; SI past an operand's characters.
;   out: SI at the space, tab, CR or NUL that ends it, AL = that
skip_word:
        lodsb
        cmp al, ' '
        je .end
        cmp al, 9
        je .end
        call is_line_end
        jne skip_word
.end:
        dec si
        ret

; ZF set when AL ends the command tail (CR, or a NUL).
is_line_end:
        cmp al, 13
        je .done
        test al, al
.done:
        ret

; Whether the name holds "?" or "*", which name no one file.
;   in:  [file_name]
;   out: CF set when it does
;   clobbers AL, SI
has_wildcard:
        mov si, [file_name]
.byte:
        lodsb
        test al, al                     ; clears CF
        jz .done
        cmp al, '?'
        je .found
        cmp al, '*'
        jne .byte
.found:
        stc
.done:
        ret

; Whether the named file may be written: not a device, and not the file
; standard output writes.  A name DOS cannot open is no file yet (or one
; the create will refuse).
;   in:  [file_name]
;   out: CF set, SI = why, when it may not
;   clobbers AX, BX, CX, DX, SI, DI
check_target:
        mov ax, DOS_OPEN << 8           ; to read
        mov dx, [file_name]
        int 21h
        jc .may                         ; CF set: clear it
        xchg bx, ax
        call is_device
        mov si, device_text
        jc .refuse
        call is_standard_output
        mov si, standard_output_text
.refuse:
        pushf
        mov ah, DOS_CLOSE
        int 21h
        popf
        ret
.may:
        clc
        ret

; Whether the handle is a character device, by INT 21h 4400h (bit 7 of
; DX); a handle DOS gives no information for is taken as a file.
;   in:  BX = handle
;   out: CF set for a device
;   clobbers AX, DX
is_device:
        mov ax, DOS_IOCTL << 8 | IOCTL_DEVICE_INFORMATION
        int 21h
        jc .file
        test dl, IOCTL_IS_DEVICE
        jz .file
        stc
        ret
.file:
        clc
        ret

; Whether standard output writes the open file, as far as DOS shows it:
; handle 1 is a file with its date, time and size.  DOS names no handle's
; file, and a dump over the file standard output has open would be cut or
; leave two entries of one name, so a look-alike is refused too (the line
; says "may be").
;   in:  BX = the file's handle
;   out: CF set when it is standard output's, as far as that shows
;   clobbers AX, CX, DX, DI; handle 1's position kept
is_standard_output:
        mov ax, DOS_FILE_TIME << 8
        int 21h
        jc .differ
        mov [file_time], cx
        mov [file_date], dx
        mov al, 2                       ; from the end: DX:AX = its size
        call seek_by
        jc .differ
        mov [file_size], ax
        mov [file_size+2], dx
        push bx
        mov bx, STANDARD_OUTPUT
        call is_device
        jc .handle_differs              ; a device is no file
        mov ax, DOS_FILE_TIME << 8
        int 21h
        jc .handle_differs
        cmp cx, [file_time]
        jne .handle_differs
        cmp dx, [file_date]
        jne .handle_differs
        mov al, 1                       ; from here: DX:AX = the position
        call seek_by
        jc .handle_differs
        push dx
        push ax
        mov al, 2                       ; DX:AX = handle 1's size
        call seek_by
        pop cx                          ; the position's low word
        pop di                          ; and its high word
        jc .handle_differs
        xor ax, [file_size]
        xor dx, [file_size+2]
        or ax, dx                       ; 0 for the same size
        mov dx, cx
        mov cx, di                      ; CX:DX = the position
        xchg di, ax                     ; DI = 0 for the same size
        mov ax, DOS_SEEK << 8           ; back to it, from the start
        int 21h
        cmp di, 1                       ; CF set for DI = 0
        pop bx
        ret
.handle_differs:
        pop bx
.differ:
        clc
        ret

; INT 21h 42h by AL from offset 0.
;   in:  BX = handle, AL = from the start 0, here 1, the end 2
;   out: DX:AX = the position; CF set on failure
;   clobbers CX
seek_by:
        mov ah, DOS_SEEK
        xor cx, cx
        xor dx, dx
        int 21h
        ret

; The temporary name: the operand's folder (up to its last "\", "/" or
; ":", as given) and KVRDUMP.$$$, so that the rename stays on one drive
; and in one folder; refused when the operand names that file itself.
;   in:  [file_name]
;   out: temporary_name; CF set, SI = why, for the temporary name itself
;   clobbers AX, BX, CX, SI, DI
make_temporary_name:
        mov si, [file_name]
        mov bx, si                      ; past the folder
.byte:
        lodsb
        test al, al
        jz .copy
        cmp al, '\'
        je .folder
        cmp al, '/'
        je .folder
        cmp al, ':'
        jne .byte
.folder:
        mov bx, si
        jmp .byte
.copy:
        mov si, [file_name]
        mov cx, bx
        sub cx, si
        mov di, temporary_name
        rep movsb
        mov si, temporary_base
        mov cx, TEMPORARY_BASE_BYTES
        rep movsb
        mov si, temporary_base          ; BX = the operand's name in its folder
.same:                                  ; the same in any case: bit 5 set in
        lodsb                           ; both (the NUL as a space, which no
        mov ah, [bx]                    ; operand holds)
        inc bx
        or ax, 2020h
        cmp al, ah
        jne .differs
        cmp al, 20h
        jne .same
        mov si, own_name_text
        stc
        ret
.differs:
        clc
        ret

; The whole dump takes the operand's name: the rename, or, where a file
; of that name stands, its deletion and the rename.
;   in:  the dump closed under temporary_name, [file_name]
;   out: CF set, SI = what failed, with the stage set to what stands
;   clobbers AX, DX, DI
name_dump:
        call rename_dump
        jnc .done
        mov ah, DOS_DELETE
        mov dx, [file_name]
        int 21h
        mov si, cannot_replace_text
        jc .done                        ; the file stands as it was
        mov byte [stage], WHOLE_UNNAMED
        call rename_dump
        mov si, cannot_rename_text
.done:
        ret

; INT 21h 56h, temporary_name to [file_name].
;   out: CF set on failure
;   clobbers AX, DX, DI
rename_dump:
        mov ah, DOS_RENAME
        mov dx, temporary_name
        mov di, [file_name]
        int 21h
        ret

; The name DOS gave the file, INT 21h 60h, on DOS 3 and later; the name
; as given when DOS is older or 60h fails.
;   in:  [file_name] (the file exists)
;   out: [file_name], [file_name_length]
;   clobbers AX, BX, CX, DX, SI, DI
take_true_name:
        mov ax, DOS_VERSION << 8
        int 21h                         ; AL = major version, 0 on DOS 1
        cmp al, 3
        jb .keep
        mov ah, DOS_TRUE_NAME
        mov si, [file_name]
        mov di, true_name
        int 21h
        jc .keep
        mov di, true_name
        mov cx, TRUE_NAME_BYTES
        xor al, al
        repne scasb
        jne .keep                       ; no NUL in the buffer: not a name
        dec di
        sub di, true_name
        jz .keep
        mov [file_name_length], di
        mov word [file_name], true_name
.keep:
        ret

; Writes 0000:0000 .. FFFF:FFFF in linear order.
;   in:  BX = handle
;   out: CF clear when every byte went out; CF set, SI = what failed
;   clobbers AX, CX, DX, SI, DI
write_address_space:
        xor di, di                      ; segment of the next block
        mov si, LOW_BLOCKS
.low_block:
        mov ax, di
        xor dx, dx
        mov cx, BLOCK_BYTES
        push si
        call write_block
        pop si
        jc .failed
        add di, BLOCK_PARAGRAPHS
        dec si
        jnz .low_block

        mov ax, HIGH_SEGMENT
        mov dx, HIGH_OFFSET
        mov cx, HIGH_BYTES
        call write_block
        jc .failed
        ret
.failed:
        mov si, ax
        stc
        ret

; One INT 21h 40h write of CX bytes from AX:DX.
;   in:  BX = handle, AX:DX = the bytes, CX = how many
;   out: CF clear when all were written; CF set, AX = write_failed_text
;        or disk_full_text (DOS wrote fewer bytes than asked)
;   clobbers CX, DX
write_block:
        push ds
        mov ds, ax
        mov ah, DOS_WRITE
        push cx
        int 21h
        pop cx
        pop ds
        jc .error
        cmp ax, cx
        jne .short
        ret                             ; CF clear: AX = CX
.error:
        mov ax, write_failed_text
        stc
        ret
.short:
        mov ax, disk_full_text
        stc
        ret

; Closes the dump's handle, INT 21h 3Eh, once: a failure's cleanup after
; it closes nothing (a handle DOS may have given again).
;   in:  [dump_handle]
;   out: CF set when the close failed
;   clobbers AX, BX
close_dump:
        mov bx, NO_HANDLE
        xchg bx, [dump_handle]
        mov ah, DOS_CLOSE
        int 21h
        ret

; The usage lines on standard output.
;   in:  nothing
;   out: nothing
;   clobbers AX, BX, CX, DX
print_usage:
        mov dx, usage_text
        mov cx, USAGE_LENGTH
        jmp short print_bytes

; "<name><text><what became of the file>" and CR LF on standard output.
;   in:  SI = the text, BP = what became of what was written (left_text:
;        and the temporary name after it) or 0, [file_name],
;        [file_name_length]
;   out: nothing
;   clobbers AX, BX, CX, DX, DI
print_result_line:
        mov dx, [file_name]
        mov cx, [file_name_length]
        call print_bytes
        mov dx, si
        call print_text
        test bp, bp
        jz .end
        mov dx, bp
        call print_text
        cmp bp, left_text
        jne .end
        mov dx, temporary_name
        call print_text
.end:
        mov dx, line_end
        ; and on into print_text

; A NUL-terminated text to standard output.
;   in:  DX = the text
;   out: nothing
;   clobbers AX, BX, CX, DI
print_text:
        mov di, dx
        xor al, al
        mov cx, 0FFFFh
        repne scasb
        mov cx, di
        dec cx
        sub cx, dx
        ; and on into print_bytes

; CX bytes at DX to standard output, INT 21h 40h.
;   in:  DX = the bytes, CX = how many
;   out: nothing
;   clobbers AX, BX
print_bytes:
        mov ah, DOS_WRITE
        mov bx, STANDARD_OUTPUT
        int 21h
        ret

; The texts.  The line for too little memory and the code that prints it
; stand well before the file's last 26 bytes, which FreeDOS's loader may
; have overwritten in such a block.
too_little_text:        db "KVRDUMP: not enough memory", 13, 10, 0
default_name:           db "KVRMEM.BIN", 0
DEFAULT_NAME_LENGTH     equ $ - default_name - 1
temporary_base:         db "KVRDUMP.$$$", 0
TEMPORARY_BASE_BYTES    equ $ - temporary_base
success_text:           db ": 1114096 bytes", 0
cannot_create_text:     db ": cannot create the file", 0
write_failed_text:      db ": write failed", 0
disk_full_text:         db ": disk full", 0
close_failed_text:      db ": close failed", 0
stopped_text:           db ": stopped by Ctrl-C or Ctrl-Break", 0
cannot_replace_text:    db ": cannot replace the file, left as it was", 0
cannot_rename_text:     db ": cannot rename the dump to it", 0
deleted_text:           db "; what was written is deleted", 0
left_text:              db "; what was written is left as ", 0
unknown_switch_text:    db ": unknown switch", 0
operands_text:          db ": one operand at most", 0
wildcard_text:          db ": ? and * are wildcards, not a file name", 0
device_text:            db ": a device, not a file; nothing written", 0
own_name_text:          db ": KVRDUMP's own temporary name; nothing written", 0
standard_output_text:   db ": standard output may be this file; "
                        db "nothing written", 0
line_end:               db 13, 10, 0
usage_text:             db "usage: KVRDUMP [FILE]", 13, 10
                        db "Writes memory from 0000:0000 to FFFF:FFFF "
                        db "(1114096 bytes) to FILE,", 13, 10
                        db "KVRMEM.BIN when none is named.", 13, 10
USAGE_LENGTH            equ $ - usage_text

        END_ON_PARAGRAPH

; The variables, the buffers and the stack lie behind the program's bytes,
; in the memory that the check at start finds below the top.
program_end:
        absolute program_end
file_name:              resw 1
file_name_length:       resw 1
dump_handle:            resw 1
stage:                  resb 1
                        resb 1
file_time:              resw 1
file_date:              resw 1
file_size:              resw 2
true_name:              resb TRUE_NAME_BYTES
temporary_name:         resb TEMPORARY_NAME_BYTES
        alignb 2
                        resb STACK_SIZE
stack_top:
MEMORY_PARAGRAPHS equ (stack_top - start + 100h + 15) / 16  ; from the PSP on
