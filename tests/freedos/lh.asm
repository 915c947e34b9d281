; LH: loads a program into upper memory, as a shell's LOADHIGH does, for a
; shell that has none (SvarCOM); FreeCOM's own LH is a built-in command and
; runs before this file is looked for.
;
;   LH program [arguments]      the program's file name, extension included
;
; Links upper memory into DOS's chain (INT 21h 5803h, BX = 1) and asks for
; blocks high first (5801h, BX = 80h: first fit, upper memory first), so
; that DOS's EXEC (4B00h) puts the environment's copy and the program in
; upper memory where they fit; once the program has ended or stayed
; resident, puts both settings back as they were.  Exits with the program's
; return code (4Dh), or with 255 when upper memory cannot be linked or the
; program cannot run (one line on standard output says which).
; A test program: it mirrors no function of the census.

        cpu     8086
        org     100h

%include "run_child.inc"

HIGH_FIRST      equ     80h             ; strategy: first fit, upper memory first

start:  cld
        mov     sp, stack_top
        mov     ah, 4Ah                 ; keep only what this program needs
        mov     bx, end_of_program + 15
        mov     cl, 4
        shr     bx, cl
        int     21h
        mov     dx, cannot_shrink_text
        jc      fail

        mov     si, 81h
        call    skip_spaces
        mov     dx, usage_text
        cmp     byte [si], 0Dh
        je      fail
        call    take_program_and_tail

        mov     ax, 5800h
        int     21h
        mov     [strategy], ax
        mov     ax, 5802h
        int     21h
        mov     [link], al
        mov     ax, 5803h
        mov     bx, 1
        int     21h
        mov     dx, no_upper_memory_text
        jc      fail
        mov     ax, 5801h
        mov     bx, HIGH_FIRST
        int     21h

        EXEC_CHILD
        pushf
        call    restore_settings
        popf
        mov     dx, exec_failed_text
        jc      fail
        mov     ah, 4Dh
        int     21h
        mov     ah, 4Ch
        int     21h

; Puts the allocation strategy and the upper-memory link back as they were.
; In: DS = CS.  Clobbers AX, BX.
restore_settings:
        mov     ax, 5801h
        mov     bx, [strategy]
        int     21h
        mov     ax, 5803h
        xor     bh, bh
        mov     bl, [link]
        int     21h
        ret

; DX = the line ('$'-terminated); never returns.
fail:   push    cs
        pop     ds
        mov     ah, 9
        int     21h
        mov     ax, 4CFFh
        int     21h

%include "command_line.inc"
        PROGRAM_AND_TAIL

usage_text      db      'usage: LH program [arguments]', 13, 10, '$'
cannot_shrink_text db   'LH: cannot shrink its own block', 13, 10, '$'
no_upper_memory_text db 'LH: no upper memory to link', 13, 10, '$'
exec_failed_text db     'LH: the program cannot run', 13, 10, '$'

strategy        dw      0
link            db      0
        CHILD_PARAMETERS

        section .bss
program         resb    128
child_tail      resb    128
                resb    256
stack_top:
end_of_program:
