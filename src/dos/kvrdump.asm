; KVRDUMP: writes the whole real-mode address space to a file, for the
; chain report on another machine.
;
;   KVRDUMP [FILE]          FILE defaults to KVRMEM.BIN
;   KVRDUMP /?              prints the usage and writes nothing
;
; The file holds 0000:0000 up to FFFF:FFFF in linear order: 10FFF0h bytes,
; byte i at linear address i, the memory image that the host census and
; census-report read.  The first MiB goes out in 32 blocks of 32 KiB, each
; from its own segment at offset 0; the 65520 bytes above it from FFFF:0010.
; Only INT 21h is used: 30h version, 3Ch create, 40h write, 3Eh close,
; 41h delete, 60h true name.
;
; On success it prints "FILE: 1114096 bytes" and exits with status 0, FILE
; being the name DOS gave the file (function 60h, DOS 3 and later: a name
; too long for its directory entry is cut short, ABCDEFGHIJKL.BINARY is
; written as C:\ABCDEFGH.BIN), or on DOS 2 the name as given.  On any
; failure (the file cannot be created, a write fails, a write is short
; because the disk is full, the close fails) it prints one line saying what
; failed, naming the file as given, deletes the partial file, and exits with
; status 1, so that no truncated dump is left to pass for a whole one.  An
; operand that begins with "/" other than "/?" is a usage error: one line
; naming it, the usage, status 2.  Messages go to standard output, which
; COMMAND.COM can redirect (standard error it cannot).
;
; No C++ function does this: the host side of the dump is the reading of
; it, platform::load_memory_image.

        cpu     8086
        org     100h

COMMAND_TAIL    equ     81h             ; in the PSP, ended by CR
BLOCK_BYTES     equ     8000h
BLOCK_PARAGRAPHS equ    BLOCK_BYTES / 16
LOW_BLOCKS      equ     32              ; 32 x 32 KiB: the first MiB
HIGH_SEGMENT    equ     0FFFFh
HIGH_OFFSET     equ     0010h           ; FFFF:0010 is linear 100000h
HIGH_BYTES      equ     0FFF0h          ; up to FFFF:FFFF
STDOUT          equ     1
TRUE_NAME_BYTES equ     128             ; function 60h's buffer

start:
        cld
        call    find_file_name
        mov     [file_name], dx
        mov     [file_name_length], cx
        mov     bx, dx
        cmp     byte [bx], '/'
        je      switch

        call    create_dump
        mov     si, cannot_create_text
        jc      fail_without_file
        mov     [dump_handle], ax

        mov     bx, ax
        call    write_address_space
        jc      fail_with_file

        mov     bx, [dump_handle]
        call    close_dump
        mov     si, close_failed_text
        jc      fail_after_close

        call    take_true_name
        mov     si, success_text
        call    print_result_line
        mov     ax, 4C00h
        int     21h

; BX = the operand, which begins with "/"; CX = its length.
switch:
        cmp     cx, 2
        jne     .unknown
        cmp     byte [bx + 1], '?'
        jne     .unknown
        call    print_usage
        mov     ax, 4C00h
        int     21h
.unknown:
        mov     si, unknown_switch_text
        call    print_result_line
        call    print_usage
        mov     ax, 4C02h
        int     21h

; SI = what failed, the dump's handle still open.
fail_with_file:
        push    si
        mov     bx, [dump_handle]
        call    close_dump              ; a failed close changes nothing here
        pop     si
; SI = what failed, the dump closed (or its close failed).
fail_after_close:
        call    delete_dump
; SI = what failed.
fail_without_file:
        call    print_result_line
        mov     ax, 4C01h
        int     21h

; ---------------------------------------------------------------------------
; find_file_name: the first word of the command tail, made a NUL-terminated
; name in place, or the default name.
;   in:  the PSP's command tail at COMMAND_TAIL
;   out: DX = the name, CX = its length
;   clobbers: AX, SI
find_file_name:
        mov     si, COMMAND_TAIL
.skip_blanks:
        lodsb
        cmp     al, ' '
        je      .skip_blanks
        cmp     al, 9
        je      .skip_blanks
        dec     si
        mov     dx, si
.name:
        lodsb
        cmp     al, ' '
        je      .name_ends
        cmp     al, 9
        je      .name_ends
        cmp     al, 0Dh
        je      .name_ends
        test    al, al
        jnz     .name
.name_ends:
        dec     si
        mov     byte [si], 0
        mov     cx, si
        sub     cx, dx
        jnz     .given
        mov     dx, default_name
        mov     cx, DEFAULT_NAME_LENGTH
.given:
        ret

; take_true_name: the name DOS gave the file, INT 21h 60h, on DOS 3 and
; later; the name as given when DOS is older or 60h fails.
;   in:  [file_name] (the file exists)
;   out: [file_name], [file_name_length]
;   clobbers: AX, BX, CX, DX, SI, DI, ES
take_true_name:
        mov     ax, 3000h
        int     21h                     ; AL = major version, 0 on DOS 1
        cmp     al, 3
        jb      .keep
        push    ds
        pop     es
        mov     ah, 60h
        mov     si, [file_name]
        mov     di, true_name
        int     21h
        jc      .keep
        mov     di, true_name
        mov     cx, TRUE_NAME_BYTES
        xor     al, al
        repne   scasb
        jne     .keep                   ; no NUL in the buffer: not a name
        dec     di
        sub     di, true_name
        jz      .keep
        mov     [file_name_length], di
        mov     word [file_name], true_name
.keep:
        ret

; create_dump: creates (or truncates) the named file, INT 21h 3Ch.
;   in:  [file_name]
;   out: CF clear, AX = handle; CF set on failure
;   clobbers: CX, DX
create_dump:
        mov     ah, 3Ch
        xor     cx, cx                  ; normal attributes
        mov     dx, [file_name]
        int     21h
        ret

; write_address_space: writes 0000:0000 .. FFFF:FFFF in linear order.
;   in:  BX = handle
;   out: CF clear when every byte went out; CF set, SI = what failed
;   clobbers: AX, CX, DX, SI, DI
write_address_space:
        xor     di, di                  ; segment of the next block
        mov     si, LOW_BLOCKS
.low_block:
        mov     ax, di
        xor     dx, dx
        mov     cx, BLOCK_BYTES
        push    si
        call    write_block
        pop     si
        jc      .failed
        add     di, BLOCK_PARAGRAPHS
        dec     si
        jnz     .low_block

        mov     ax, HIGH_SEGMENT
        mov     dx, HIGH_OFFSET
        mov     cx, HIGH_BYTES
        call    write_block
        jc      .failed
        ret
.failed:
        mov     si, ax
        stc
        ret

; write_block: one INT 21h 40h write of CX bytes from AX:DX.
;   in:  BX = handle, AX:DX = the bytes, CX = how many
;   out: CF clear when all were written; CF set, AX = write_failed_text
;        or disk_full_text (DOS wrote fewer bytes than asked)
;   clobbers: CX, DX
write_block:
        push    ds
        mov     ds, ax
        mov     ah, 40h
        push    cx
        int     21h
        pop     cx
        pop     ds
        jc      .error
        cmp     ax, cx
        jne     .short
        ret                             ; CF clear: AX = CX
.error:
        mov     ax, write_failed_text
        stc
        ret
.short:
        mov     ax, disk_full_text
        stc
        ret

; close_dump: INT 21h 3Eh.
;   in:  BX = handle
;   out: CF set when the close failed
;   clobbers: AX
close_dump:
        mov     ah, 3Eh
        int     21h
        ret

; delete_dump: removes the partial file, INT 21h 41h.
;   in:  [file_name]
;   out: nothing (a delete that fails leaves nothing more to do)
;   clobbers: AX, DX
delete_dump:
        mov     ah, 41h
        mov     dx, [file_name]
        int     21h
        ret

; print_usage: the usage lines on standard output.
;   in:  nothing
;   out: nothing
;   clobbers: AX, BX, CX, DX
print_usage:
        mov     dx, usage_text
        mov     cx, USAGE_LENGTH
        jmp     print_bytes

; print_result_line: "<name>: <text>" and CR LF on standard output.
;   in:  SI = the text, NUL-terminated, [file_name], [file_name_length]
;   out: nothing
;   clobbers: AX, BX, CX, DX, DI
print_result_line:
        mov     dx, [file_name]
        mov     cx, [file_name_length]
        call    print_bytes
        mov     dx, si
        mov     di, si
        xor     al, al
        mov     cx, 0FFFFh
        repne   scasb
        mov     cx, di
        dec     cx
        sub     cx, dx
        call    print_bytes
        mov     dx, line_end
        mov     cx, 2
        ; falls through

; print_bytes: INT 21h 40h to standard output.
;   in:  DX = the bytes, CX = how many
;   out: nothing
;   clobbers: AX, BX
print_bytes:
        mov     ah, 40h
        mov     bx, STDOUT
        int     21h
        ret

default_name            db      'KVRMEM.BIN', 0
DEFAULT_NAME_LENGTH     equ     $ - default_name - 1
success_text            db      ': 1114096 bytes', 0
cannot_create_text      db      ': cannot create the file', 0
write_failed_text       db      ': write failed; the partial file is deleted', 0
disk_full_text          db      ': disk full; the partial file is deleted', 0
close_failed_text       db      ': close failed; the file is deleted', 0
unknown_switch_text     db      ': unknown switch', 0
usage_text              db      'usage: KVRDUMP [FILE]', 13, 10
                        db      'Writes memory from 0000:0000 to FFFF:FFFF (1114096 bytes) to FILE,', 13, 10
                        db      'KVRMEM.BIN when none is named.', 13, 10
USAGE_LENGTH            equ     $ - usage_text
line_end                db      13, 10

file_name               dw      0
file_name_length        dw      0
dump_handle             dw      0

        section .bss
true_name               resb    TRUE_NAME_BYTES
