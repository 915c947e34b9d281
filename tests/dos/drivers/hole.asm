; HOLE: runs a program in a hole of free memory of a given size, the way LH
; into a small upper memory block starts it in a small block.
;
;   HOLE paragraphs program [arguments]
;   HOLE +paragraphs program [arguments]
;
; paragraphs is the hole's size in hexadecimal; after "+", the paragraphs
; the program's own PSP and file take (its size rounded up) and that many
; more, so that a case stays the same as the program grows.  HOLE shrinks its own block,
; takes a block of that size, then every other free block, and frees the
; first again: the hole is the only free memory left.  DOS's EXEC (4B00h)
; then takes the copy of the environment from the hole and gives the
; program the rest of it.  HOLE exits with the program's return code (4Dh),
; or with 255 when the hole cannot be made or the program cannot run (one
; line on standard output says which).  Its own blocks go back to DOS as
; it ends.

        cpu     8086
        org     100h

%include "run_child.inc"

MOST_BLOCKS     equ     32              ; free blocks taken before giving up

start:  cld
        mov     sp, stack_top
        mov     ah, 4Ah                 ; keep only what this program needs
        mov     bx, end_of_program + 15
        mov     cl, 4
        shr     bx, cl
        int     21h
        mov     dx, cannot_shrink_text
        jc      fail

        call    parse_command_line
        mov     dx, usage_text
        jc      fail
        cmp     byte [past_program], 0
        je      .sized
        call    program_paragraphs
        mov     dx, no_program_text
        jc      fail
        add     [hole_size], ax
.sized:

        mov     ah, 48h                 ; the hole, for now this program's
        mov     bx, [hole_size]
        int     21h
        mov     dx, no_hole_text
        jc      fail
        mov     [hole], ax
        call    take_free_memory
        mov     dx, memory_left_text
        jc      fail
        mov     ah, 49h
        mov     es, [hole]
        int     21h
        push    cs
        pop     es

        EXEC_CHILD
        mov     dx, exec_failed_text
        jc      fail
        mov     ah, 4Dh
        int     21h
        mov     ah, 4Ch
        int     21h

; DX = the line ('$'-terminated); never returns.
fail:   push    cs
        pop     ds
        mov     ah, 9
        int     21h
        mov     ax, 4CFFh
        int     21h

; Takes every free block, largest first, until none is left.
; Out: CF set when free memory is still left after MOST_BLOCKS blocks.
; Clobbers AX, BX, CX.
take_free_memory:
        mov     cx, MOST_BLOCKS
.next:  mov     ah, 48h
        mov     bx, 0FFFFh
        int     21h                     ; fails, BX = the largest free block
        test    bx, bx
        jz      .done
        mov     ah, 48h
        int     21h
        jc      .failed
        loop    .next
.failed:
        stc
        ret
.done:  clc
        ret

; The paragraphs of the program's PSP and file, its size rounded up.
; Out: AX = them; CF set when the file cannot be read.  Clobbers BX, CX, DX.
program_paragraphs:
        mov     ax, 3D00h
        mov     dx, program
        int     21h
        jc      .done
        mov     bx, ax
        mov     ax, 4202h               ; to the end: DX:AX = the size
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .close
        add     ax, 15
        adc     dx, 0
        mov     cl, 4
.shift: shr     dx, 1
        rcr     ax, 1
        dec     cl
        jnz     .shift
        add     ax, 10h                 ; the PSP
.close: pushf
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     ax
        popf
.done:  ret

; The hole's size ("+" first: past the program's own), then the program's
; name (made a NUL-terminated string) and the rest as its command tail.
; Out: CF set when there is no size or no name.  Clobbers AX, CX, SI, DI.
parse_command_line:
        mov     si, 81h
        call    skip_spaces
        cmp     byte [si], '+'
        jne     .size
        inc     si
        mov     byte [past_program], 1
.size:
        xor     cx, cx                  ; the digits read
        xor     di, di                  ; the size
.digit: mov     al, [si]
        sub     al, '0'
        cmp     al, 9
        jbe     .take
        mov     al, [si]
        and     al, 0DFh                ; upper case
        sub     al, 'A'
        cmp     al, 5
        ja      .size_read
        add     al, 10
.take:  push    cx
        mov     cl, 4
        shl     di, cl
        pop     cx
        mov     ah, 0
        or      di, ax
        inc     si
        inc     cx
        jmp     .digit
.size_read:
        mov     [hole_size], di
        jcxz    .bad
        call    skip_spaces
        cmp     byte [si], 0Dh
        je      .bad
        call    take_program_and_tail
        clc
        ret
.bad:   stc
        ret

%include "command_line.inc"
        PROGRAM_AND_TAIL

usage_text      db      'usage: HOLE paragraphs program [arguments]', 13, 10, '$'
cannot_shrink_text db   'HOLE: cannot shrink its own block', 13, 10, '$'
no_hole_text    db      'HOLE: no free block that large', 13, 10, '$'
memory_left_text db     'HOLE: free memory left beside the hole', 13, 10, '$'
exec_failed_text db     'HOLE: the program cannot run', 13, 10, '$'
no_program_text db      'HOLE: cannot read the program file', 13, 10, '$'

hole_size       dw      0
past_program    db      0               ; the size is past the program's own
hole            dw      0
        CHILD_PARAMETERS

        section .bss
program         resb    128
child_tail      resb    128
                resb    256
stack_top:
end_of_program:
