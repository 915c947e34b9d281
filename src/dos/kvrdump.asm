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
; Only INT 21h is used: 30h version, 3Ch create, 4400h device information,
; 40h write, 3Eh close, 41h delete, 60h true name.
;
; On success it prints "FILE: 1114096 bytes" and exits with status 0, FILE
; being the name DOS gave the file (function 60h, DOS 3 and later: a name
; too long for its directory entry is cut short, ABCDEFGHIJKL.BINARY is
; written as C:\ABCDEFGH.BIN), or on DOS 2 the name as given.  It writes
; only files: a name that DOS opens as a character device (NUL, PRN,
; CLOCK$; bit 7 of what function 4400h gives for the handle) is refused
; before a byte goes to it, with one line and status 1.  On any failure (the
; file cannot be created, a write fails, a write is short because the disk
; is full, the close fails) it prints one line saying what failed, naming
; the file as given, deletes the partial file, and exits with status 1, so
; that no truncated dump is left to pass for a whole one.  Usage errors, each
; one line naming the operand, then the usage, status 2, no file written: an
; operand that begins with "/" other than "/?", a name with a wildcard ("?"
; or "*"), and a second operand ("/?" after a name among them).  Messages go
; to standard output, which COMMAND.COM can redirect (standard error it
; cannot).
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

DUMPED                  equ 0           ; exit statuses
NOT_DUMPED              equ 1
USAGE_ERROR             equ 2

; Writes the dump, or says why not; never returns.
start:
        cld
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

        call create_dump
        mov si, cannot_create_text
        jc fail_without_file
        mov [dump_handle], ax

        mov bx, ax
        call is_device
        jc refuse_device
        call write_address_space
        jc fail_with_file

        mov bx, [dump_handle]
        call close_dump
        mov si, close_failed_text
        jc fail_after_close

        call take_true_name
        mov si, success_text
        call print_result_line
        mov ax, DOS_TERMINATE << 8 | DUMPED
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
        call print_result_line
        call print_usage
        mov ax, DOS_TERMINATE << 8 | USAGE_ERROR
        int 21h

; BX = the handle of a device, to which nothing was written.
refuse_device:
        call close_dump
        mov si, device_text
        jmp fail_without_file

; SI = what failed, the dump's handle still open.
fail_with_file:
        push si
        mov bx, [dump_handle]
        call close_dump                 ; a failed close changes nothing here
        pop si
        ; and on into fail_after_close

; SI = what failed, the dump closed (or its close failed).
fail_after_close:
        call delete_dump
        ; and on into fail_without_file

; SI = what failed.
fail_without_file:
        call print_result_line
        mov ax, DOS_TERMINATE << 8 | NOT_DUMPED
        int 21h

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

; Whether the handle is a character device, by INT 21h 4400h (bit 7 of
; DX); a handle DOS gives no information for was created as a file, and is
; taken as one.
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

; The name DOS gave the file, INT 21h 60h, on DOS 3 and later; the name
; as given when DOS is older or 60h fails.
;   in:  [file_name] (the file exists)
;   out: [file_name], [file_name_length]
;   clobbers AX, BX, CX, DX, SI, DI, ES
take_true_name:
        mov ax, DOS_VERSION << 8
        int 21h                         ; AL = major version, 0 on DOS 1
        cmp al, 3
        jb .keep
        push ds
        pop es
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

; Creates (or truncates) the named file, INT 21h 3Ch.
;   in:  [file_name]
;   out: CF clear, AX = handle; CF set on failure
;   clobbers CX, DX
create_dump:
        mov ah, DOS_CREATE
        xor cx, cx                      ; normal attributes
        mov dx, [file_name]
        int 21h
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

; Closes the handle, INT 21h 3Eh.
;   in:  BX = handle
;   out: CF set when the close failed
;   clobbers AX
close_dump:
        mov ah, DOS_CLOSE
        int 21h
        ret

; Removes the partial file, INT 21h 41h.
;   in:  [file_name]
;   out: nothing (a delete that fails leaves nothing more to do)
;   clobbers AX, DX
delete_dump:
        mov ah, DOS_DELETE
        mov dx, [file_name]
        int 21h
        ret

; The usage lines on standard output.
;   in:  nothing
;   out: nothing
;   clobbers AX, BX, CX, DX
print_usage:
        mov dx, usage_text
        mov cx, USAGE_LENGTH
        jmp print_bytes

; "<name>: <text>" and CR LF on standard output.
;   in:  SI = the text, NUL-terminated, [file_name], [file_name_length]
;   out: nothing
;   clobbers AX, BX, CX, DX, DI
print_result_line:
        mov dx, [file_name]
        mov cx, [file_name_length]
        call print_bytes
        mov dx, si
        mov di, si
        xor al, al
        mov cx, 0FFFFh
        repne scasb
        mov cx, di
        dec cx
        sub cx, dx
        call print_bytes
        mov dx, line_end
        mov cx, 2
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

default_name:           db "KVRMEM.BIN", 0
DEFAULT_NAME_LENGTH     equ $ - default_name - 1
success_text:           db ": 1114096 bytes", 0
cannot_create_text:     db ": cannot create the file", 0
write_failed_text:      db ": write failed; the partial file is deleted", 0
disk_full_text:         db ": disk full; the partial file is deleted", 0
close_failed_text:      db ": close failed; the file is deleted", 0
unknown_switch_text:    db ": unknown switch", 0
operands_text:          db ": one operand at most", 0
wildcard_text:          db ": ? and * are wildcards, not a file name", 0
device_text:            db ": a device, not a file; nothing written", 0
usage_text:             db "usage: KVRDUMP [FILE]", 13, 10
                        db "Writes memory from 0000:0000 to FFFF:FFFF "
                        db "(1114096 bytes) to FILE,", 13, 10
                        db "KVRMEM.BIN when none is named.", 13, 10
USAGE_LENGTH            equ $ - usage_text
line_end:               db 13, 10

file_name:              dw 0
file_name_length:       dw 0
dump_handle:            dw 0

        SECTION .bss
true_name:              resb TRUE_NAME_BYTES
