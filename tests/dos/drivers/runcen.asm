; RUNCEN: runs a program as a DOS parent does and records what it saw.
;
;   RUNCEN program [arguments]
;
; The program runs through INT 21h function 4Bh with the rest of the
; command line as its own; its return code is read with function 4Dh.  If
; ENV.BIN exists, the child's environment block is that file's bytes as
; they stand (NUL-terminated entries) followed by the closing empty entry;
; otherwise the child gets a copy of this program's environment.
;
; Appends three lines to RESULT.TXT:
;   STATUS n                 the return code, or EXEC FAILED n
;   IVT SAME|CHANGED         the interrupt vector table, byte for byte
;   MEMORY SAME|CHANGED      every byte from DOS's first memory block up to
;                            this program (the resident drivers among them)
; and exits with the child's return code.

        cpu     386
        org     100h

ENV_LIMIT       equ     4096

start:  cld
        mov     sp, stack_top
        mov     ah, 4Ah                 ; keep only what this program needs
        mov     bx, end_of_program + 15
        shr     bx, 4
        int     21h

        mov     [parameters + 4], cs
        mov     [parameters + 8], cs
        mov     [parameters + 12], cs
        call    parse_command_line
        call    load_environment

        ; the region below this program: from the first memory block up to
        ; this program's own block header
        mov     ah, 52h
        int     21h
        mov     ax, [es:bx - 2]
        mov     [region_start], ax
        mov     ax, cs
        dec     ax
        mov     [region_end], ax
        push    cs
        pop     es

        ; EXEC points INT 22h at the parent's return address for good;
        ; pointing it there first leaves the whole table to compare.
        mov     ax, 2522h
        mov     dx, exec_return
        int     21h

        call    snapshot
        mov     [hash_before], eax

        mov     [saved_sp], sp
        mov     ax, 4B00h
        mov     dx, program
        mov     bx, parameters
        int     21h
exec_return:
        cli
        mov     sp, cs
        mov     ss, sp
        mov     sp, [cs:saved_sp]
        sti
        push    cs
        pop     ds
        push    cs
        pop     es
        jnc     .ran
        mov     [exec_error], ax
        mov     si, exec_failed_text
        call    emit
        mov     ax, [exec_error]
        call    emit_number
        mov     si, crlf
        call    emit
        mov     byte [status], 255
        jmp     .write

.ran:   mov     ah, 4Dh
        int     21h
        mov     [status], al
        mov     si, status_text
        call    emit
        movzx   ax, byte [status]
        call    emit_number
        mov     si, crlf
        call    emit

        mov     si, ivt_text
        call    emit
        call    compare_vectors
        call    emit_same_or_changed
        mov     si, memory_text
        call    emit
        call    snapshot_hash
        cmp     eax, [hash_before]
        call    emit_same_or_changed

.write: call    append_result
        mov     ah, 4Ch
        mov     al, [status]
        int     21h

; ---------------------------------------------------------------------------
; The program name is the first word of the command line; the rest, from the
; character after the name, is the child's command line.
parse_command_line:
        mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        dec     si
        mov     di, program
.name:  lodsb
        cmp     al, ' '
        je      .tail
        cmp     al, 0Dh
        je      .tail
        stosb
        jmp     .name
.tail:  xor     al, al
        stosb
        dec     si
        mov     di, child_tail + 1
        xor     cx, cx
.copy:  lodsb
        stosb
        cmp     al, 0Dh
        je      .done
        inc     cx
        jmp     .copy
.done:  mov     [child_tail], cl
        ret

load_environment:
        mov     ax, 3D00h
        mov     dx, env_file
        int     21h
        jc      .none
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, ENV_LIMIT - 2
        mov     dx, env_block
        int     21h
        jc      .none
        mov     di, env_block
        add     di, ax
        mov     word [di], 0
        mov     ah, 3Eh
        int     21h
        mov     ax, env_block
        shr     ax, 4
        mov     bx, cs
        add     ax, bx
        mov     [parameters], ax
.none:  ret

; Copies the vector table and hashes the region; EAX = the region's hash.
snapshot:
        push    ds
        xor     si, si
        mov     ds, si
        mov     di, vectors
        mov     cx, 1024
        rep     movsb
        pop     ds
snapshot_hash:
        xor     eax, eax
        mov     dx, [region_start]
.paragraph:
        cmp     dx, [region_end]
        jae     .done
        mov     fs, dx
        xor     si, si
        mov     cx, 16
.byte:  rol     eax, 5
        movzx   ebx, byte [fs:si]
        add     eax, ebx
        inc     si
        loop    .byte
        inc     dx
        jmp     .paragraph
.done:  ret

; ZF set when the vector table is as copied.
compare_vectors:
        push    ds
        xor     si, si
        mov     ds, si
        mov     di, vectors
        mov     cx, 1024
        repe    cmpsb
        pop     ds
        ret

emit_same_or_changed:
        mov     si, same_text
        je      .emit
        mov     si, changed_text
.emit:  jmp     emit

; Appends the NUL-terminated text at SI to the report.
emit:   mov     di, [report_end]
.copy:  lodsb
        test    al, al
        jz      .done
        stosb
        jmp     .copy
.done:  mov     [report_end], di
        ret

emit_number:
        mov     bx, 10
        xor     cx, cx
.split: xor     dx, dx
        div     bx
        push    dx
        inc     cx
        test    ax, ax
        jnz     .split
        mov     di, [report_end]
.put:   pop     ax
        add     al, '0'
        stosb
        loop    .put
        mov     [report_end], di
        ret

append_result:
        mov     ax, 3D01h
        mov     dx, result_file
        int     21h
        jnc     .opened
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      .done
.opened:
        mov     bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     ah, 40h
        mov     dx, report
        mov     cx, [report_end]
        sub     cx, dx
        int     21h
        mov     ah, 3Eh
        int     21h
.done:  ret

env_file        db      'ENV.BIN', 0
result_file     db      'RESULT.TXT', 0
status_text     db      'STATUS ', 0
exec_failed_text db     'EXEC FAILED ', 0
ivt_text        db      'IVT ', 0
memory_text     db      'MEMORY ', 0
same_text       db      'SAME', 13, 10, 0
changed_text    db      'CHANGED', 13, 10, 0
crlf            db      13, 10, 0

parameters:
        dw      0                       ; environment segment, 0 = a copy of ours
        dw      child_tail, 0           ; command line (segment set below)
        dw      5Ch, 0                  ; FCBs of this program's PSP
        dw      6Ch, 0

report_end      dw      report

        section .bss
        alignb  16
env_block       resb    ENV_LIMIT
vectors         resb    1024
program         resb    128
child_tail      resb    130
report          resb    256
region_start    resw    1
region_end      resw    1
hash_before     resd    1
saved_sp        resw    1
exec_error      resw    1
status          resb    1
        alignb  2
                resb    2048
stack_top:
end_of_program:
