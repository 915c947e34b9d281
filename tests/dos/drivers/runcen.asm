; RUNCEN: runs a program as a DOS parent does and records what it saw.
;
;   RUNCEN [/L] [/N] [/D] program [arguments]
;
; Without options the program runs through INT 21h function 4B00h (load and
; execute) with the rest of the command line as its own.  If ENV.BIN exists,
; DOS copies the child's environment from that file's bytes followed by two
; NULs (DOS copies up to an empty entry, so the file must fit 4 KiB and end
; with its closing empty entry); otherwise the child gets a copy of this
; program's environment.
;
; The options start the program the way a debugger or a shell of its own
; does, which is the only way to hand it an environment that DOS would not
; copy:
;   /L   load the program with function 4B01h (load, do not execute), set
;        its PSP:2Ch, its registers and its terminate address (PSP:0Ah),
;        make it the current process (function 50h), set SS:SP and CS:IP
;        from the parameter block, DS = ES = its PSP, and jump to it.  Its
;        environment is then ENV.BIN exactly as it stands (0 to 65,536
;        bytes, no NUL added), in a memory block of its own that this
;        program allocates (function 48h, last fit, so above this program);
;        without ENV.BIN the child keeps the copy 4B01h made of ours.
;   /N   (implies /L) no environment block: PSP:2Ch = 0.  ENV.BIN is not read.
;   /D   (implies /L) a dirty start: the direction flag set (STD just before
;        the jump) and junk in AX, BX, CX, DX, SI, DI and BP.  A clean start
;        has the direction flag clear, AX as DOS left it on the child's
;        stack and BX, CX, DX, SI, DI, BP zero.
;
; The block built from ENV.BIN spans the file's bytes rounded up to whole
; paragraphs (NULs after the last byte), and one guard paragraph follows
; it: a NUL, "KVR DS=2F", NULs.  Behind a block of 65,536 bytes the guard
; lies beyond the segment, so a census that read past offset FFFFh would
; take vector 2Fh there.
;
; Appends three lines to RESULT.TXT:
;   STATUS n                 the return code (function 4Dh), or
;                            EXEC FAILED n / LOAD FAILED n
;   IVT SAME|CHANGED         the interrupt vector table, byte for byte
;   MEMORY SAME|CHANGED      every byte from DOS's first memory block up to
;                            this program (the resident drivers among them)
; and exits with the child's return code.  A harness fault (an unknown
; option; ENV.BIN unreadable, too large or, for 4B00h, not closed; no
; memory; this program not the current process again after the child
; ended) writes a line saying so instead, and exits with 255.

        cpu     386
        org     100h

ENV_LIMIT       equ     4096            ; the copy handed to 4B00h
ENV_FILE_LIMIT  equ     10000h          ; a block's bytes for /L, one segment
READ_CHUNK      equ     8000h
LAST_FIT        equ     2
ENVIRONMENT_COPY  equ   0               ; what DOS's EXEC made
ENVIRONMENT_NONE  equ   1               ; PSP:2Ch = 0
ENVIRONMENT_BUILT equ   2               ; ENV.BIN in a block of its own

%include "run_child.inc"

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
        cmp     byte [load_mode], 0
        jne     .load_mode
        call    load_environment_copy
        mov     word [return_address], exec_return
        jmp     .environment_ready
.load_mode:
        call    build_environment_block
        mov     word [return_address], child_ended
.environment_ready:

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

        ; The child's end comes back through INT 22h, and DOS leaves that
        ; vector pointing there for good; pointing it there first leaves the
        ; whole table to compare.
        mov     ax, 2522h
        mov     dx, [return_address]
        int     21h

        call    snapshot
        mov     [hash_before], eax

        mov     [saved_sp], sp
        cmp     byte [load_mode], 0
        jne     load_and_start_child
        mov     ax, 4B00h
        mov     dx, program
        mov     bx, parameters
        int     21h
exec_return:
        RECLAIM_OWN_STACK [cs:saved_sp]
        jnc     report_status
        mov     si, exec_failed_text
        jmp     report_exec_error

; ---------------------------------------------------------------------------
; Function 4B01h comes back here once the child is loaded, with the child
; made the current process.  The child's terminate address (PSP:0Ah) is
; where DOS resumes this program after the child's 4Ch: DOSBox 0.74 copies
; INT 22h as it stood (already child_ended), other DOSes point it at this
; very return address, which would bring this program back here as if the
; child had just been loaded.  So it is set to child_ended here, whatever
; DOS put there.
load_and_start_child:
        mov     ax, 4B01h
        mov     dx, program
        mov     bx, parameters
        int     21h
load_return:
        RECLAIM_OWN_STACK [cs:saved_sp]
        jc      .failed
        call    take_over_loaded_child
        jmp     start_child
.failed:
        mov     si, load_failed_text
        jmp     report_exec_error

; DOS ends the child through its PSP:0Ah, with SS:SP taken from this
; program's PSP:2Eh as DOS saved it at 4B01h and the registers popped from
; there (under DOSBox 0.74 that SS:SP lies 28 bytes below this program's SP
; at the call, and SP arrives here 4 bytes below it), so neither is trusted.
child_ended:
        RECLAIM_OWN_STACK [cs:saved_sp]
        mov     ah, 62h                 ; function 4Ch made the parent current
        int     21h
        mov     ax, cs
        cmp     bx, ax
        je      report_status
        mov     si, not_current_text
        jmp     fail

; AX = the DOS error, SI = the text naming the service that failed.
report_exec_error:
        mov     [exec_error], ax
        call    emit
        mov     ax, [exec_error]
        call    emit_number
        mov     si, crlf
        call    emit
        mov     byte [status], 255
        jmp     write_report

report_status:
        mov     ah, 4Dh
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

write_report:
        call    append_result
        mov     ah, 4Ch
        mov     al, [status]
        int     21h

; Records the harness fault named by the NUL-terminated text at SI and
; exits with 255.  Never returns.
fail:   call    emit
        mov     si, crlf
        call    emit
        mov     byte [status], 255
        jmp     write_report

; ---------------------------------------------------------------------------
; After 4B01h: learns the child's PSP (DOS made it current), makes this
; program current again while it prepares the child, points the child's
; terminate address at child_ended and sets its PSP:2Ch.
; In: DS = ES = CS.  Out: child_psp.  Clobbers AX, BX, ES.
take_over_loaded_child:
        mov     ah, 62h
        int     21h
        mov     [child_psp], bx
        mov     ah, 50h
        mov     bx, cs
        int     21h

        mov     es, [child_psp]
        mov     word [es:0Ah], child_ended
        mov     [es:0Ch], cs
        cmp     byte [environment_kind], ENVIRONMENT_COPY
        je      .done
        push    es                      ; the copy 4B01h made is not the child's
        mov     es, [es:2Ch]
        mov     ah, 49h
        int     21h
        pop     es
        mov     ax, [environment_segment]
        mov     [es:2Ch], ax
.done:  push    cs
        pop     es
        ret

; Makes the loaded child the current process and jumps to its entry point
; with its own stack and DS = ES = its PSP; /D makes the start dirty.
; In: DS = CS, child_psp, child_stack, child_entry.  Never returns.
start_child:
        mov     ah, 50h
        mov     bx, [child_psp]
        int     21h
        cli
        mov     ss, [child_stack + 2]
        mov     sp, [child_stack]
        sti
        pop     ax                      ; the start value of AX DOS put there
        mov     es, [child_psp]
        cmp     byte [dirty_start], 0
        jne     .dirty
        xor     bx, bx
        xor     cx, cx
        xor     dx, dx
        xor     si, si
        xor     di, di
        xor     bp, bp
        mov     ds, [child_psp]
        cld
        jmp     far [cs:child_entry]
.dirty: mov     ds, [child_psp]
        mov     ax, 0FFFFh
        mov     bx, 8001h
        mov     cx, 0FFFFh
        mov     dx, 7FFFh
        mov     si, 0FFFEh
        mov     di, 0FFFFh
        mov     bp, 8000h
        std
        jmp     far [cs:child_entry]

; ---------------------------------------------------------------------------
; Options first ("/L", "/N", "/D", any case), then the program name; the
; rest, from the character after the name, is the child's command line.
; In: DS = ES = CS.  Clobbers AX, CX, SI, DI.
parse_command_line:
        mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, '/'
        jne     .name_begins
        call    take_option
        jmp     .skip
.name_begins:
        dec     si
        jmp     take_program_and_tail

%include "command_line.inc"
        PROGRAM_AND_TAIL

; The option letter at SI; an unknown one is a harness fault.
; In: SI past the "/".  Out: SI past the letter.  Clobbers AL.
take_option:
        lodsb
        and     al, 0DFh
        mov     byte [load_mode], 1
        cmp     al, 'L'
        je      .done
        cmp     al, 'N'
        jne     .not_none
        mov     byte [environment_kind], ENVIRONMENT_NONE
        mov     word [environment_segment], 0
        ret
.not_none:
        cmp     al, 'D'
        jne     .unknown
        mov     byte [dirty_start], 1
.done:  ret
.unknown:
        mov     si, unknown_option_text
        jmp     fail

; For 4B00h: ENV.BIN, closed by two NULs, in this program's own memory,
; where the parameter block's environment segment points.
; In: DS = ES = CS.  Clobbers AX, BX, CX, DX, DI.
load_environment_copy:
        mov     ax, 3D00h
        mov     dx, env_file
        int     21h
        jc      .none
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, ENV_LIMIT - 1
        mov     dx, env_block
        int     21h
        jc      .unreadable
        cmp     ax, ENV_LIMIT - 2
        ja      .too_large
        mov     di, env_block
        add     di, ax
        call    check_env_closed
        mov     word [di], 0
        mov     ah, 3Eh
        int     21h
        mov     ax, env_block
        shr     ax, 4
        mov     bx, cs
        add     ax, bx
        mov     [parameters], ax
.none:  ret
.unreadable:
        mov     si, env_unreadable_text
        jmp     fail
.too_large:
        mov     si, env_too_large_for_copy_text
        jmp     fail

; DOS copies an environment up to its closing empty entry, so a block that
; has none would be cut short by the NULs added behind it, not handed over:
; a harness fault.  Closed means the last NUL of an entry and the closing
; NUL, or the closing NUL alone.
; In: DI = the end of ENV.BIN's bytes at env_block.  Clobbers nothing.
check_env_closed:
        cmp     di, env_block
        je      .open
        cmp     byte [di - 1], 0
        jne     .open
        cmp     di, env_block + 1
        je      .closed
        cmp     byte [di - 2], 0
        jne     .open
.closed:
        ret
.open:  mov     si, env_open_for_copy_text
        jmp     fail

; For /L: ENV.BIN exactly as it stands, in a memory block of its own with
; its last paragraph completed by NULs and the guard paragraph behind it;
; the block's segment goes to environment_segment.  Nothing with /N, and
; with no ENV.BIN the child keeps DOS's copy.
; In: DS = ES = CS.  Clobbers EAX, BX, CX, DX, SI, DI.
build_environment_block:
        cmp     byte [environment_kind], ENVIRONMENT_NONE
        je      .done
        mov     ax, 3D00h
        mov     dx, env_file
        int     21h
        jc      .done
        mov     [env_handle], ax
        mov     byte [environment_kind], ENVIRONMENT_BUILT
        call    measure_env_file
        call    allocate_environment_block
        call    lay_out_block_tail
        call    read_env_file_into_block
        mov     ah, 3Eh
        mov     bx, [env_handle]
        int     21h
.done:  ret

; The size of the open ENV.BIN in paragraphs, rounded up; the file is left
; at its start.  In: env_handle.  Out: env_paragraphs.  Clobbers EAX, BX,
; CX, DX.
measure_env_file:
        mov     ax, 4202h
        mov     bx, [env_handle]
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .unreadable
        shl     edx, 16
        mov     dx, ax
        cmp     edx, ENV_FILE_LIMIT
        ja      .too_large
        add     edx, 15
        shr     edx, 4
        mov     [env_paragraphs], dx
        mov     ax, 4200h
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .unreadable
        ret
.unreadable:
        mov     si, env_unreadable_text
        jmp     fail
.too_large:
        mov     si, env_too_large_text
        jmp     fail

; A block of env_paragraphs + 1 (the guard), taken from the top of free
; memory (last fit) so that nothing below this program changes.
; In: env_paragraphs.  Out: environment_segment.  Clobbers AX, BX.
allocate_environment_block:
        mov     ax, 5800h
        int     21h
        mov     [saved_strategy], ax
        mov     ax, 5801h
        mov     bx, LAST_FIT
        int     21h
        mov     ah, 48h
        mov     bx, [env_paragraphs]
        inc     bx
        int     21h
        pushf
        push    ax
        mov     ax, 5801h
        mov     bx, [saved_strategy]
        int     21h
        pop     ax
        popf
        jc      .no_memory
        mov     [environment_segment], ax
        mov     bx, cs
        cmp     ax, bx
        jb      .below
        ret
.no_memory:
        mov     si, env_no_memory_text
        jmp     fail
.below:
        mov     si, env_below_text
        jmp     fail

; NULs over the block's last paragraph (the file's bytes overwrite what they
; cover) and the guard in the paragraph after it.
; In: environment_segment, env_paragraphs.  Clobbers AX, CX, SI, DI.
lay_out_block_tail:
        push    es
        mov     ax, [environment_segment]
        add     ax, [env_paragraphs]
        mov     es, ax                  ; the guard paragraph
        xor     di, di
        mov     si, guard
        mov     cx, 16
        rep     movsb
        cmp     word [env_paragraphs], 0
        je      .done
        dec     ax
        mov     es, ax                  ; the block's last paragraph
        xor     di, di
        xor     al, al
        mov     cx, 16
        rep     stosb
.done:  pop     es
        ret

; Reads ENV.BIN to its end into the block, 32 KiB at a time.
; In: env_handle, environment_segment.  Clobbers AX, BX, CX, DX.
read_env_file_into_block:
        mov     dx, [environment_segment]
        mov     [read_segment], dx
.chunk: mov     bx, [env_handle]
        mov     cx, READ_CHUNK
        xor     dx, dx
        push    ds
        mov     ds, [read_segment]
        mov     ah, 3Fh
        int     21h
        pop     ds
        jc      .unreadable
        cmp     ax, READ_CHUNK
        jb      .done
        add     word [read_segment], READ_CHUNK / 16
        jmp     .chunk
.done:  ret
.unreadable:
        mov     si, env_unreadable_text
        jmp     fail

; ---------------------------------------------------------------------------
; Copies the vector table and hashes the region below this program.
; In: DS = ES = CS, region_start, region_end.  Out: EAX = the hash.
; Clobbers EBX, CX, DX, SI, DI, FS.
snapshot:
        push    ds
        xor     si, si
        mov     ds, si
        mov     di, vectors
        mov     cx, 1024
        rep     movsb
        pop     ds
; The hash alone.  In: DS = CS, region_start, region_end.  Out: EAX.
; Clobbers EBX, CX, DX, SI, FS.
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
; In: ES = CS.  Clobbers CX, SI, DI.
compare_vectors:
        push    ds
        xor     si, si
        mov     ds, si
        mov     di, vectors
        mov     cx, 1024
        repe    cmpsb
        pop     ds
        ret

; SAME when ZF is set, otherwise CHANGED, and the line's end.
; Clobbers AL, SI, DI.
emit_same_or_changed:
        mov     si, same_text
        je      .emit
        mov     si, changed_text
.emit:  jmp     emit

; Appends AX in decimal.  In: ES = CS.  Clobbers AX, BX, CX, DX, DI.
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

%include "result_file.inc"

env_file        db      'ENV.BIN', 0
status_text     db      'STATUS ', 0
exec_failed_text db     'EXEC FAILED ', 0
load_failed_text db     'LOAD FAILED ', 0
ivt_text        db      'IVT ', 0
memory_text     db      'MEMORY ', 0
same_text       db      'SAME', 13, 10, 0
changed_text    db      'CHANGED', 13, 10, 0
crlf            db      13, 10, 0
unknown_option_text db  'RUNCEN: UNKNOWN OPTION', 0
env_unreadable_text db  'RUNCEN: ENV.BIN UNREADABLE', 0
env_too_large_for_copy_text db 'RUNCEN: ENV.BIN OVER 4 KIB NEEDS /L', 0
env_open_for_copy_text db 'RUNCEN: ENV.BIN NOT CLOSED NEEDS /L', 0
env_too_large_text db   'RUNCEN: ENV.BIN OVER 64 KIB', 0
env_no_memory_text db   'RUNCEN: NO MEMORY FOR ENV.BIN', 0
env_below_text  db      'RUNCEN: ENV.BIN BLOCK BELOW RUNCEN', 0
not_current_text db     'RUNCEN: NOT THE CURRENT PROCESS AFTER THE CHILD', 0
guard           db      0, 'KVR DS=2F', 0, 0, 0, 0, 0, 0

        alignb  2
parameters:
        dw      0                       ; environment segment, 0 = a copy of ours
        dw      child_tail, 0           ; command line (segment set below)
        dw      5Ch, 0                  ; FCBs of this program's PSP
        dw      6Ch, 0
child_stack     dw      0, 0            ; 4B01h: the child's SS:SP
child_entry     dw      0, 0            ; 4B01h: the child's CS:IP

report_end      dw      report
environment_kind db     ENVIRONMENT_COPY
load_mode       db      0
dirty_start     db      0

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
return_address  resw    1
exec_error      resw    1
child_psp       resw    1
environment_segment resw 1
env_handle      resw    1
env_paragraphs  resw    1
read_segment    resw    1
saved_strategy  resw    1
status          resb    1
        alignb  2
                resb    2048
stack_top:
end_of_program:
